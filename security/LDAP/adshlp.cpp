#include "security/LDAP/adshlp.h"

void EnumerateContainer(TADsContainer& Container, const TADsCallback& Callback, void* Data)
{
    try {
        for (const auto& object : Container.Objects()) Callback(Data, object);
    } catch (const EDirectoryError&) {
        // The walk ends where the directory stopped answering.
    }
}

void EnumerateMembers(TADsContainer& Container, const std::vector<std::string>& Members,
                      const TADsCallback& Callback, void* Data)
{
    try {
        for (const auto& path : Members) Callback(Data, Container.Object(path));
    } catch (const EDirectoryError&) {
        // The walk ends where the directory stopped answering.
    }
}

#pragma once
// Walking a domain's directory: every object of an account container, or every member of a group,
// handed to a callback with the caller's data. Errors end the walk quietly.
#include "security/LDAP/ADSI.h"

using TADsCallback = std::function<void(void* Data, const TADsObject& Object)>;

void EnumerateContainer(TADsContainer& Container, const TADsCallback& Callback, void* Data);
// Members holds the members' distinguished names, as TADsObject::Members of a group gives them.
void EnumerateMembers(TADsContainer& Container, const std::vector<std::string>& Members,
                      const TADsCallback& Callback, void* Data);

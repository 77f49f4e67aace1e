#pragma once
// The data layer's exceptions.
//
// `data::Error` is the base of every failure the data layer reports: code that keeps a database
// failure as a text and goes on catches this class and nothing wider, so that other exceptions
// (a silent abort of the current action, a programming error) pass through untouched.

#include <stdexcept>
#include <string>

namespace data {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failure of the database engine or of the connection: a statement that does not run, a lost
// or refused connection, a broken connection string. The text is the engine's own message.
class DbError : public Error {
 public:
  using Error::Error;
};

// A value that cannot be converted to the type asked for ("abc" as an integer).
class ConversionError : public Error {
 public:
  using Error::Error;
};

}  // namespace data

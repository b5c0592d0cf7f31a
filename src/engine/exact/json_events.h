#pragma once
// The events of a JSON text in order, as a parser reports them; numbers as
// their JSON text.

#include <string_view>

namespace brindlemoor::exact {

class JsonEvents {
 public:
  virtual ~JsonEvents() = default;
  virtual void Null() = 0;
  virtual void Bool(bool value) = 0;
  virtual void Number(std::string_view json_number) = 0;
  virtual void String(std::string_view s) = 0;
  virtual void Key(std::string_view key) = 0;
  virtual void StartObject() = 0;
  virtual void EndObject() = 0;
  virtual void StartArray() = 0;
  virtual void EndArray() = 0;
};

}  // namespace brindlemoor::exact

#pragma once

#include "core/form/fields.h"

#include <map>
#include <string>

namespace tovanic::test {

// The window's fields without widgets: every field starts empty, as at start.
class MemoryFields : public Fields {
  public:
    std::string text(int field) const override {
        const auto it = texts.find(field);
        return it == texts.end() ? std::string() : it->second;
    }
    void setText(int field, const std::string &text) override {
        texts[field] = text;
        ++writes[field];
    }

    std::map<int, std::string> texts;
    std::map<int, int> writes; // how often each field was written
};

} // namespace tovanic::test

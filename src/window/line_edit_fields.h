#pragma once

#include "core/fields.h"

#include <array>

class QLineEdit;
class QWidget;

namespace tovanic {

// The commands' view of the window's fields: field n is the QLineEdit named "Textn".
class LineEditFields final : public Fields {
  public:
    explicit LineEditFields(const QWidget &window);

    std::string text(int field) const override;
    void setText(int field, const std::string &text) override;

  private:
    QLineEdit *edit(int field) const;

    std::array<QLineEdit *, 33> edits_{};
};

} // namespace tovanic

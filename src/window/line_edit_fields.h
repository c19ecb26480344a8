#pragma once

#include "core/form/fields.h"
#include "window/controls.h"

#include <array>

class QLineEdit;
class QWidget;

namespace tovanic {

// The commands' view of the window's fields: field n is the line edit of the
// control table's row "Textn".
class LineEditFields final : public Fields {
  public:
    explicit LineEditFields(const std::array<QWidget *, kControls.size()> &controls);

    std::string text(int field) const override;
    void setText(int field, const std::string &text) override;

  private:
    QLineEdit *edit(int field) const;

    std::array<QLineEdit *, 33> edits_{};
};

} // namespace tovanic

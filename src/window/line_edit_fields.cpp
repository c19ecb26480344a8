#include "window/line_edit_fields.h"

#include <QLineEdit>
#include <QWidget>

namespace tovanic {

LineEditFields::LineEditFields(const std::array<QWidget *, kControls.size()> &controls) {
    for (std::size_t i = 0; i < kControls.size(); ++i)
        if (const int number = fieldNumber(kControls[i]))
            edits_.at(number) = static_cast<QLineEdit *>(controls[i]);
}

QLineEdit *LineEditFields::edit(int field) const {
    // Numbers outside the window (0, 29, 33 ...) have no field: reads give "", writes vanish.
    return field >= 0 && field < int(edits_.size()) ? edits_[field] : nullptr;
}

std::string LineEditFields::text(int field) const {
    const QLineEdit *line = edit(field);
    return line ? line->text().toStdString() : std::string();
}

void LineEditFields::setText(int field, const std::string &text) {
    if (QLineEdit *line = edit(field)) {
        line->setText(QString::fromStdString(text));
        line->setCursorPosition(0); // a long amount shows from its first digit
    }
}

} // namespace tovanic

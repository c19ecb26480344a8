#include "window/line_edit_fields.h"

#include <QLineEdit>
#include <QWidget>

namespace tovanic {

LineEditFields::LineEditFields(const QWidget &window) {
    for (int number : kAllFields)
        edits_[number] = window.findChild<QLineEdit *>(QStringLiteral("Text%1").arg(number));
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

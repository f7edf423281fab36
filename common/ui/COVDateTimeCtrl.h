#pragma once
// The product's a date and time field: the toolkit's own control under the system's class name, so owners use
// it as the plain control and the look comes from the installed visual manager. GUI thread only.
#include <QDateTimeEdit>

namespace ov {

class COVDateTimeCtrl : public QDateTimeEdit {
public:
    using QDateTimeEdit::QDateTimeEdit;
};

}  // namespace ov

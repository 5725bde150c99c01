// The dialog that sends the user's feedback, under the signed-in profile's e-mail.
#pragma once

#include "views/home/reporting_text_dialog.h"

namespace qv {

class FeedbackDialog final : public ReportingTextDialog {
  Q_OBJECT

 public:
  struct Params {
    QString email;
    ReportingCubit* reporting;
    std::function<void()> onClose;
    std::function<void(QString)> onSubmit;
  };

  explicit FeedbackDialog(Params params, QWidget* parent = nullptr);
};

}  // namespace qv

// The dialog that adds the user's own words to an error report already sent: "Informar de un
// error" with the support code the toast showed.
#pragma once

#include "views/home/reporting_text_dialog.h"

namespace qv {

class ErrorReportDialog final : public ReportingTextDialog {
  Q_OBJECT

 public:
  struct Params {
    QString supportCode;
    ReportingCubit* reporting;
    std::function<void()> onClose;
    std::function<void(QString)> onSubmit;
  };

  explicit ErrorReportDialog(Params params, QWidget* parent = nullptr);
};

}  // namespace qv

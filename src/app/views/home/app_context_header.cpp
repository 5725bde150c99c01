// Layout and updates of the app context header.
#include "views/home/app_context_header.h"

namespace qv {

AppContextHeader::AppContextHeader(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  setObjectName(QStringLiteral("appContextHeader"));
}

AppContextHeader::~AppContextHeader() = default;

void AppContextHeader::setParams(Params params) { m_params = std::move(params); }

void AppContextHeader::showEvent(QShowEvent* event) { QWidget::showEvent(event); }

}  // namespace qv

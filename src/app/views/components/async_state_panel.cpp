// Layout, frames and texts of the state panel, and the panel for an application error.
#include "views/components/async_state_panel.h"

#include "l10n/app_localizations_context.h"
#include "views/components/qv_action_button.h"
#include "views/components/qv_button.h"
#include "views/components/qv_frame_ticker.h"
#include "views/components/qv_icon.h"
#include "views/components/qv_spinner.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qv {

namespace {

constexpr int kEmblemSize = 38;
constexpr int kSpinnerSize = 36;
constexpr qreal kSpinnerStroke = 2;
constexpr int kTitleGap = 12;
constexpr int kMessageGap = 4;
constexpr int kActionGap = 16;
constexpr int kUnboxedPadding = 20;
constexpr int kBoxPadding = 28;
constexpr int kBoxBorder = 1;
constexpr qreal kBoxRadius = tokens::radiusLarge;

QvIcon stateIcon(QvAsyncState state) {
  switch (state) {
    case QvAsyncState::loading:
    case QvAsyncState::error:
      return QvIcon::error;
    case QvAsyncState::empty:
      return QvIcon::inbox;
    case QvAsyncState::offline:
      return QvIcon::cloudOff;
    case QvAsyncState::permissionRequired:
      return QvIcon::lock;
  }
  return QvIcon::error;
}

QLabel* centredLabel(const tokens::TextStyle& style, QWidget* parent) {
  QLabel* label = createQvTextLabel(style, parent);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  return label;
}

bool drawsSame(const AsyncStatePanel::Params& a, const AsyncStatePanel::Params& b) {
  return a.state == b.state && a.title == b.title && a.message == b.message && a.action == b.action &&
         a.variant == b.variant;
}

}  // namespace

// The spinner while loading, else the state's glyph.
class AsyncStatePanel::Emblem final : public QWidget {
 public:
  explicit Emblem(QWidget* parent) : QWidget(parent), m_frames(new QvFrameTicker(this)) {
    setFixedSize(kEmblemSize, kEmblemSize);
  }

  void setState(QvAsyncState state) {
    m_state = state;
    m_frames->setWanted(state == QvAsyncState::loading);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRectF box(rect());
    if (m_state == QvAsyncState::loading) {
      const QPointF centre = box.center();
      paintQvSpinner(painter,
                     QRectF(centre.x() - kSpinnerSize / 2.0, centre.y() - kSpinnerSize / 2.0, kSpinnerSize, kSpinnerSize),
                     kSpinnerStroke, tokens::primary);
      return;
    }
    paintQvIcon(painter, stateIcon(m_state), box, tokens::faintText);
  }

 private:
  QvFrameTicker* m_frames;
  QvAsyncState m_state = QvAsyncState::loading;
};

AsyncStatePanel::AsyncStatePanel(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  m_outer = new QVBoxLayout(this);
  m_outer->setContentsMargins(0, 0, 0, 0);
  m_outer->setSpacing(0);
  m_box = new QWidget(this);
  m_outer->addWidget(m_box);

  m_column = new QVBoxLayout(m_box);
  m_column->setSpacing(0);
  m_column->addStretch(1);
  m_emblem = new Emblem(m_box);
  m_column->addWidget(m_emblem, 0, Qt::AlignHCenter);
  m_column->addSpacing(kTitleGap);
  m_title = centredLabel(tokens::headlineSmall, m_box);
  m_column->addWidget(m_title);
  m_column->addSpacing(kMessageGap);
  m_message = centredLabel(tokens::bodySmall, m_box);
  m_column->addWidget(m_message);

  m_actionRow = new QWidget(m_box);
  auto* actionLayout = new QVBoxLayout(m_actionRow);
  actionLayout->setContentsMargins(0, kActionGap, 0, 0);
  m_action = new QvButton(actionParams(), m_actionRow);
  actionLayout->addWidget(m_action, 0, Qt::AlignHCenter);
  m_column->addWidget(m_actionRow);
  m_column->addStretch(1);
  apply();
}

void AsyncStatePanel::setParams(Params params) {
  const bool same = drawsSame(m_params, params);
  m_params = std::move(params);
  // The button takes the new command even when nothing drawn changed.
  m_action->setParams(actionParams());
  if (same) return;
  apply();
}

QvButton::Params AsyncStatePanel::actionParams() const {
  // Without a callback the button shows its inactive look.
  return qvActionButtonParams(m_params.action, QvButtonTone::primary, QvButtonSize::medium, m_params.onAction);
}

bool AsyncStatePanel::boxed() const {
  return m_params.variant == AsyncStatePanelVariant::card || m_params.variant == AsyncStatePanelVariant::fullPage;
}

void AsyncStatePanel::apply() {
  const AsyncStatePanelVariant variant = m_params.variant;
  const int padding = boxed() ? kBoxBorder + kBoxPadding : kUnboxedPadding;
  m_column->setContentsMargins(padding, padding, padding, padding);
  // A card keeps its natural width in the middle of its room; a full-page box takes all of it.
  m_outer->setAlignment(m_box, variant == AsyncStatePanelVariant::card ? Qt::AlignHCenter : Qt::Alignment());
  switch (variant) {
    case AsyncStatePanelVariant::card:
      setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
      break;
    case AsyncStatePanelVariant::fullPage:
      setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
      break;
    case AsyncStatePanelVariant::inline_:
    case AsyncStatePanelVariant::tableBody:
      setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
      break;
  }

  m_emblem->setState(m_params.state);
  m_title->setText(m_params.title);
  m_message->setText(m_params.message);

  m_actionRow->setVisible(m_params.action.has_value());
  m_action->setParams(actionParams());
  updateGeometry();
  update();
}

QvButton* AsyncStatePanel::actionButton() const { return m_params.action ? m_action : nullptr; }

QRect AsyncStatePanel::boxRect() const { return boxed() ? m_box->geometry() : QRect(); }

void AsyncStatePanel::paintEvent(QPaintEvent*) {
  if (!boxed()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal half = kBoxBorder / 2.0;
  const QRectF box = QRectF(m_box->geometry()).adjusted(half, half, -half, -half);
  QPainterPath shape;
  shape.addRoundedRect(box, kBoxRadius - half, kBoxRadius - half);
  painter.fillPath(shape, tokens::white);
  painter.setPen(QPen(tokens::border, kBoxBorder));
  painter.drawPath(shape);
}

AsyncStatePanel::Params AsyncStatePanel::forError(const QWidget* context, const AppError& error) {
  QvAsyncState state = QvAsyncState::error;
  QString title;
  switch (error.code()) {
    case AppErrorCode::offline:
      state = QvAsyncState::offline;
      title = QStringLiteral("Sin conexión");
      break;
    case AppErrorCode::validation:
      title = QStringLiteral("Revisa los datos");
      break;
    case AppErrorCode::duplicate:
      title = QStringLiteral("Ya existe");
      break;
    case AppErrorCode::rateLimit:
      title = QStringLiteral("Demasiadas solicitudes");
      break;
    case AppErrorCode::permission:
      state = QvAsyncState::permissionRequired;
      title = QStringLiteral("Acceso restringido");
      break;
    default:
      title = QStringLiteral("No se ha podido completar");
      break;
  }
  return {.state = state,
          .title = title,
          .message = localizedError(context, error),
          .variant = AsyncStatePanelVariant::inline_};
}

}  // namespace qv

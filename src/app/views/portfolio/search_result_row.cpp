// Texts, artwork, action and add panel of an app search row.
#include "views/portfolio/search_result_row.h"

#include "core/task.h"
#include "services/images/artwork_loader.h"
#include "views/components/qv_activity_indicator.h"
#include "views/components/qv_button.h"
#include "views/components/qv_icon.h"
#include "views/components/qv_icon_button.h"
#include "views/components/qv_select.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"
#include "views/navigation/view_scope.h"
#include "views/portfolio/elided_text_label.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace qv {

namespace {

// Shows one search result and lets the user add it to a folder. Params hold the whole state of the
// row: the constructor builds the fixed parts, and apply brings the texts, artwork and action in
// line with the params each time they change. When `panel` is set, the add button gives way to a
// panel with folder select, cancel and save, which buildPanel creates and applyPanel fills. The
// artwork loads in the background and checks on arrival that it is still wanted. Width alone
// decides whether the action stands beside the details or below them, through placeAction.
const QString kResultRowMissing = QStringLiteral("—");
constexpr int kResultRowPanelWidth = 340;
constexpr int kResultRowFolderSelectWidth = 220;
constexpr qreal kResultRowArtworkRadius = 11;

// One decimal is always shown: 4.0 reads "4.0", and a missing rating reads "—", which keeps it
// apart from a rating of zero.
QString resultRowRatingText(const std::optional<double>& rating) {
  return rating ? QString::number(*rating, 'f', 1) : kResultRowMissing;
}

}  // namespace

// The app's artwork, rounded, or a neutral app icon while it is missing or failed to load.
class SearchResultRow::Artwork final : public QWidget {
 public:
  explicit Artwork(QWidget* parent) : QWidget(parent) { setFixedSize(kArtworkSize, kArtworkSize); }

  void setAddress(const std::optional<QString>& address) {
    // Every setParams on the row ends up here, so an unchanged address keeps the loaded image and
    // starts no second load; a failed one is not tried again either. m_started lets the first call
    // through even when it brings no address.
    if (address == m_address && m_started) return;
    m_started = true;
    m_address = address;
    // Clearing first shows the placeholder while loading, not the artwork of the app shown before.
    m_pixmap = QPixmap();
    update();
    ArtworkLoader* loader = lookup<ArtworkLoader>(this);
    // Without a loader in scope or an address the placeholder simply stays.
    if (!loader || !address || address->isEmpty()) return;
    // The lambda captures nothing on purpose: it is a temporary, and captures would be gone when
    // the coroutine resumes. Parameters are copied into the coroutine's frame and live as long as
    // it does. The guarded pointers turn null if the row or the loader is destroyed meanwhile.
    detach([](QPointer<Artwork> self, QPointer<ArtworkLoader> loader, QString wanted) -> Task<void> {
      auto loading = loader->load(wanted);
      const std::optional<QPixmap> pixmap = co_await std::move(loading);
      // A row that went, or that shows another app by now, drops the image.
      if (!pixmap || !self || self->m_address != wanted) co_return;
      self->m_pixmap = *pixmap;
      self->update();
    }(QPointer<Artwork>(this), QPointer<ArtworkLoader>(loader), *address));
  }

  bool showsImage() const { return !m_pixmap.isNull(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kResultRowArtworkRadius, kResultRowArtworkRadius);
    // Covers loading, a missing address and a failed load alike, since all of them leave the
    // pixmap null.
    if (m_pixmap.isNull()) {
      painter.fillPath(clip, tokens::disabledFill);
      paintQvIcon(painter, QvIcon::apps, QRectF(rect()).adjusted(10, 10, -10, -10), tokens::faintText);
      return;
    }
    painter.setClipPath(clip);
    // The whole pixmap is scaled to the fixed square, whatever its own size, and the clip rounds
    // its corners.
    painter.drawPixmap(QRectF(rect()), m_pixmap, QRectF(m_pixmap.rect()));
  }

 private:
  std::optional<QString> m_address;
  bool m_started = false;
  QPixmap m_pixmap;
};

QStringList SearchResultRow::detailTexts(const Params& params) {
  const AppSearchResultBo& r = params.result;
  // An app with no store id, storefront "es" and version 2.1 gives "— · ES · v2.1"; without a
  // version the last part is left out.
  QString identity = r.storeAppId.value_or(kResultRowMissing) + QStringLiteral(" · ") + r.storefront.toUpper();
  if (r.version) identity += QStringLiteral(" · v") + *r.version;
  QString availability;
  // Withdrawal is tested first, so a withdrawn app is never called available, even when `verified`
  // is set.
  if (r.isBanned) availability = QStringLiteral("Retirada de App Store");
  else if (params.verified) availability = QStringLiteral("Disponible en este mercado");
  else availability = QStringLiteral("Disponibilidad no verificada");
  // Four lines in the order of the row's labels. Availability must stay last, because apply
  // colours the last label.
  return {
      r.developerName.value_or(kResultRowMissing) + QStringLiteral(" · ") + r.primaryGenre,
      QStringLiteral("★ ") + resultRowRatingText(r.averageUserRating) + QStringLiteral(" · ") +
          (r.userRatingCount ? QString::number(*r.userRatingCount) : kResultRowMissing) +
          QStringLiteral(" valoraciones"),
      identity,
      availability,
  };
}

// With no developer and a rating of 4.5, an app titled "Notas" is read as "Notas, de —, valoración
// 4.5".
QString SearchResultRow::accessibleLabel(const AppSearchResultBo& result) {
  return result.title + QStringLiteral(", de ") + result.developerName.value_or(kResultRowMissing) +
         QStringLiteral(", valoración ") + resultRowRatingText(result.averageUserRating);
}

SearchResultRow::SearchResultRow(Params params, QWidget* parent) : QWidget(parent), m_params(std::move(params)) {
  setObjectName(QStringLiteral("app-search-result-") + m_params.result.searchKey());
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  m_artwork = new Artwork(this);
  auto* details = new QWidget(this);
  auto* column = new QVBoxLayout(details);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  m_title = new ElidedTextLabel(tokens::headlineSmall, details);
  m_title->setObjectName(QStringLiteral("app-search-result-title"));
  column->addWidget(m_title);
  // One label for each text of detailTexts; apply indexes the texts by label, so a label more here
  // would read past the end of that list.
  for (int line = 0; line < 4; ++line) {
    QLabel* label = createQvTextLabel(tokens::bodySmall, details);
    m_details.push_back(label);
    column->addWidget(label);
  }
  m_actionBox = new QWidget(this);
  auto* actionLayout = new QVBoxLayout(m_actionBox);
  actionLayout->setContentsMargins(0, 0, 0, 0);

  m_grid = new QGridLayout(this);
  m_grid->setContentsMargins(4, 12, 4, 12);
  m_grid->setHorizontalSpacing(16);
  m_grid->setVerticalSpacing(8);
  m_grid->addWidget(m_artwork, 0, 0, Qt::AlignTop);
  m_grid->addWidget(details, 0, 1);
  m_grid->setColumnStretch(1, 1);
  // Puts the action box into the grid for the first time; apply then fills the box with the button
  // or the panel.
  placeAction();
  apply();
}

void SearchResultRow::setParams(Params params) {
  m_params = std::move(params);
  apply();
}

void SearchResultRow::apply() {
  const AppSearchResultBo& r = m_params.result;
  setAccessibleName(accessibleLabel(r));
  m_title->setFullText(r.title);
  const QStringList texts = detailTexts(m_params);
  // Labels whose text has not changed are left alone, which spares the layout needless work.
  for (std::size_t line = 0; line < m_details.size(); ++line) {
    if (m_details[line]->text() != texts[int(line)]) m_details[line]->setText(texts[int(line)]);
  }
  // The availability line warns when the store withdrew the app.
  QPalette palette = m_details.back()->palette();
  palette.setColor(QPalette::WindowText, r.isBanned ? tokens::danger : tokens::secondaryText);
  m_details.back()->setPalette(palette);
  m_artwork->setAddress(r.artworkUrl);

  const bool panelShown = m_params.panel.has_value();
  // The button and the panel take turns in the action's place.
  if (panelShown ? !m_panel : !m_action) {
    auto* layout = static_cast<QBoxLayout*>(m_actionBox->layout());
    // At most one of the two exists, and on the first call neither does. Hiding matters because
    // deleteLater waits for the event loop, and the old widget would otherwise still be seen
    // beside the new one. The delay also lets a button finish when its own press callback causes
    // the switch.
    for (QWidget* gone : {static_cast<QWidget*>(m_action), m_panel}) {
      if (!gone) continue;
      layout->removeWidget(gone);
      gone->hide();
      gone->deleteLater();
    }
    // The panel's controls are its children and go with it, so their pointers are cleared too.
    // Null m_action and m_panel are also what tells the next apply which of them has to be built.
    m_action = nullptr;
    m_panel = nullptr;
    m_panelNotice = nullptr;
    m_folderSelect = nullptr;
    m_cancel = nullptr;
    m_save = nullptr;
    m_saving = nullptr;
    m_panelError = nullptr;
    if (panelShown) {
      buildPanel();
      layout->addWidget(m_panel);
    } else {
      m_action = new QvButton({.tone = QvButtonTone::primary, .size = QvButtonSize::small,
                               .variant = QvButtonVariant::text},
                              m_actionBox);
      m_action->setObjectName(QStringLiteral("app-search-result-action"));
      layout->addWidget(m_action, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
  }
  // The return is needed: with the panel shown there is no m_action to set up below.
  if (panelShown) {
    applyPanel();
    return;
  }
  // Adding needs a store id and an app that is neither withdrawn nor already tracked. Only
  // `alreadyTracked` changes the label, so a withdrawn app shows "Añadir" greyed out.
  const bool enabled = !m_params.busy && !m_params.alreadyTracked && !r.isBanned && r.storeAppId.has_value();
  m_action->setParams({.label = m_params.alreadyTracked ? QStringLiteral("Ya en tus apps") : QStringLiteral("Añadir"),
                       .tone = m_params.alreadyTracked ? QvButtonTone::secondary : QvButtonTone::primary,
                       .size = QvButtonSize::small,
                       .variant = QvButtonVariant::text,
                       .enabled = enabled,
                       .onPressed = m_params.onAdd});
}

// Creates the controls and their places only; the caller adds the panel to the action box and
// applyPanel must follow to give them values, callbacks and visibility.
void SearchResultRow::buildPanel() {
  m_panel = new QWidget(m_actionBox);
  m_panel->setObjectName(QStringLiteral("app-search-add-panel"));
  m_panel->setFixedWidth(kResultRowPanelWidth);
  m_panelNotice = createQvTextLabel(tokens::bodySmall, tokens::danger, m_panel);
  m_panelNotice->setObjectName(QStringLiteral("app-search-add-panel-notice"));
  m_panelNotice->setWordWrap(true);
  m_panelNotice->setAlignment(Qt::AlignRight);
  m_folderSelect = new QvSelect<QString>({.options = {},
                                          .variant = QvSelectVariant::compact,
                                          .width = QvSelectWidth::fixed,
                                          .fixedWidth = kResultRowFolderSelectWidth},
                                         m_panel);
  m_folderSelect->setObjectName(QStringLiteral("app-search-add-panel-folder"));
  m_cancel = new QvIconButton({.icon = QvIcon::close, .tooltip = QStringLiteral("Cancelar"), .size = QvButtonSize::small},
                              m_panel);
  m_cancel->setObjectName(QStringLiteral("app-search-add-panel-cancel"));
  m_save = new QvIconButton({.icon = QvIcon::check,
                             .tooltip = QStringLiteral("Guardar"),
                             .tone = QvButtonTone::primary,
                             .size = QvButtonSize::small},
                            m_panel);
  m_save->setObjectName(QStringLiteral("app-search-add-panel-save"));
  m_saving = new QWidget(m_panel);
  auto* savingLayout = new QHBoxLayout(m_saving);
  savingLayout->setContentsMargins(7, 0, 7, 0);
  savingLayout->addWidget(new QvActivityIndicator(18, 0, m_saving));
  m_panelError = createQvTextLabel(tokens::bodySmall, tokens::danger, m_panel);
  m_panelError->setObjectName(QStringLiteral("app-search-add-panel-error"));
  m_panelError->setWordWrap(true);
  m_panelError->setAlignment(Qt::AlignRight);

  auto* controls = new QHBoxLayout();
  controls->setSpacing(6);
  // The stretch pushes the controls to the right, in line with the right-aligned notice and error.
  controls->addStretch(1);
  controls->addWidget(m_folderSelect);
  controls->addWidget(m_cancel);
  controls->addWidget(m_save);
  controls->addWidget(m_saving);
  auto* column = new QVBoxLayout(m_panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(m_panelNotice);
  column->addLayout(controls);
  column->addWidget(m_panelError);
}

// Requires `panel` to be set, which apply checks first, and the controls made by buildPanel.
void SearchResultRow::applyPanel() {
  const SearchResultAddPanel& panel = *m_params.panel;
  // A hidden label takes no room in the column, so a panel without a notice or an error shows no
  // gap for it.
  m_panelNotice->setVisible(panel.notice.has_value());
  m_panelNotice->setText(panel.notice.value_or(QString()));
  // setParams replaces the whole set, so the variant and width given in buildPanel are repeated
  // here; left out, they would fall back to their defaults.
  m_folderSelect->setParams({.value = panel.folder,
                             .options = panel.folders,
                             .enabled = !panel.busy,
                             .variant = QvSelectVariant::compact,
                             .width = QvSelectWidth::fixed,
                             .fixedWidth = kResultRowFolderSelectWidth,
                             .onChanged = panel.onFolderChanged});
  m_cancel->setParams({.icon = QvIcon::close,
                       .tooltip = QStringLiteral("Cancelar"),
                       .onPressed = panel.onCancel,
                       .size = QvButtonSize::small,
                       .enabled = !panel.busy});
  // Enabled by canSave alone; while busy the button is hidden, and the activity indicator next to
  // it in the row takes its turn.
  m_save->setParams({.icon = QvIcon::check,
                     .tooltip = QStringLiteral("Guardar"),
                     .onPressed = panel.onSave,
                     .tone = QvButtonTone::primary,
                     .size = QvButtonSize::small,
                     .enabled = panel.canSave});
  m_save->setVisible(!panel.busy);
  m_saving->setVisible(panel.busy);
  m_panelError->setVisible(panel.error.has_value());
  m_panelError->setText(panel.error.value_or(QString()));
}

void SearchResultRow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The grid is touched only when the width crosses kNarrowBelow, not at each step of a resize. A
  // width of exactly kNarrowBelow counts as wide.
  if ((width() < kNarrowBelow) != m_narrow) placeAction();
}

void SearchResultRow::placeAction() {
  m_narrow = width() < kNarrowBelow;
  // Taken out first so the box never holds two grid cells; on the first call it is not in the grid
  // yet and this does nothing.
  m_grid->removeWidget(m_actionBox);
  if (m_narrow) {
    // Column 1 keeps the action under the details and clear of the artwork, and leaves column 2
    // empty so the texts get the full width.
    m_grid->addWidget(m_actionBox, 1, 1, Qt::AlignRight);
  } else {
    m_grid->addWidget(m_actionBox, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
  }
}

}  // namespace qv

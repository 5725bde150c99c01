// Facts, folder choice and submission of the competitor sheet.
#include "views/research/track_competitor_dialog.h"

#include "services/images/artwork_loader.h"
#include "state/portfolio/portfolio_cubit.h"
#include "views/components/qv_bottom_sheet.h"
#include "views/components/qv_button.h"
#include "views/components/qv_dropdown_selector.h"
#include "views/components/qv_icon.h"
#include "views/components/qv_modal_presenter.h"
#include "views/components/qv_text_label.h"
#include "views/components/qv_tokens.h"
#include "views/navigation/view_scope.h"
#include "views/research/published_app_picker.h"
#include "views/research/research_scroll_area.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <memory>

namespace qv {

namespace {

// Logical pixels. The pixmaps are made this size times the device pixel ratio, so at ratio 2 they
// hold 128 by 128 device pixels.
constexpr int kArtworkSize = 64;
constexpr qreal kArtworkRadius = 14;
constexpr int kFallbackIconSize = 44;

// Draws the whole source into the fixed square, whatever its own proportions, and lets the clip
// path cut the corners.
QPixmap roundedArtwork(const QPixmap& source, qreal devicePixelRatio) {
  QPixmap rounded(QSize(kArtworkSize, kArtworkSize) * devicePixelRatio);
  // The ratio must be set before the painter opens: from then on drawing uses logical coordinates
  // from 0 to 64, although the pixmap holds more pixels.
  rounded.setDevicePixelRatio(devicePixelRatio);
  // A new QPixmap starts with undefined content. Without this fill the corners outside the clip
  // would show it.
  rounded.fill(Qt::transparent);
  QPainter painter(&rounded);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(0, 0, kArtworkSize, kArtworkSize), kArtworkRadius, kArtworkRadius);
  painter.setClipPath(clip);
  painter.drawPixmap(QRectF(0, 0, kArtworkSize, kArtworkSize), source, QRectF(source.rect()));
  return rounded;
}

QPixmap fallbackIcon(qreal devicePixelRatio) {
  QPixmap icon(QSize(kArtworkSize, kArtworkSize) * devicePixelRatio);
  icon.setDevicePixelRatio(devicePixelRatio);
  icon.fill(Qt::transparent);
  QPainter painter(&icon);
  painter.setRenderHint(QPainter::Antialiasing);
  // (64 - 44) / 2 = 10, so the icon covers 10 to 54 on both axes and the pixmap is as large as
  // real artwork. The label therefore does not shift when one replaces the other.
  const qreal inset = (kArtworkSize - kFallbackIconSize) / 2.0;
  paintQvIcon(painter, QvIcon::apps, QRectF(inset, inset, kFallbackIconSize, kFallbackIconSize),
              tokens::secondaryText);
  return icon;
}

}  // namespace

QStringList TrackCompetitorDialog::factTexts(const CompetitorInsightBo& competitor) {
  const QString missing = QStringLiteral("No disponible");
  // The order is fixed, as the constructor reads entries 0 to 3 by index. A rating of 4.5 reads
  // "4.50", and a frequency of 0.375 is a fraction that becomes "37.5%". Quality has its own text
  // for a missing value, and the overlap count is always a number.
  return {
      QStringLiteral("Quality: ") +
          (competitor.quality ? QString::number(*competitor.quality, 'f', 1) : QStringLiteral("Aún no calculada")),
      QStringLiteral("Rating: ") +
          (competitor.averageRating ? QString::number(*competitor.averageRating, 'f', 2) : missing),
      QStringLiteral("Keywords compartidas: ") + QString::number(competitor.overlapCount),
      QStringLiteral("Frecuencia: ") +
          (competitor.rankingFrequency ? QString::number(*competitor.rankingFrequency * 100, 'f', 1) + QLatin1Char('%')
                                       : missing),
  };
}

TrackCompetitorDialog::TrackCompetitorDialog(Params params, QWidget* parent)
    : QWidget(parent), m_params(std::move(params)), m_cubit(&read<PortfolioCubit>(parent)) {
  setObjectName(QStringLiteral("trackCompetitorDialog"));
  const CompetitorInsightBo& competitor = m_params.competitor;

  m_artwork = new QLabel(this);
  m_artwork->setObjectName(QStringLiteral("competitorArtwork"));
  m_artwork->setFixedSize(kArtworkSize, kArtworkSize);
  // The generic icon stands in from the start and simply stays when no artwork arrives.
  m_artwork->setPixmap(fallbackIcon(devicePixelRatioF()));
  auto* identity = new QVBoxLayout();
  identity->setSpacing(2);
  QLabel* name = createQvTextLabel(tokens::headlineSmall, competitor.name, this);
  name->setObjectName(QStringLiteral("competitorName"));
  name->setWordWrap(true);
  identity->addWidget(name);
  identity->addWidget(createQvTextLabel(tokens::bodySmall,
                                 QStringLiteral("Apple ID: ") + competitor.storeAppId.value_or(QStringLiteral("No disponible")),
                                 this));
  identity->addWidget(
      createQvTextLabel(tokens::bodySmall, m_params.storefront.toUpper() + QStringLiteral(" · iOS"), this));
  identity->addStretch(1);
  auto* header = new QHBoxLayout();
  header->setSpacing(12);
  header->addWidget(m_artwork, 0, Qt::AlignTop);
  header->addLayout(identity, 1);

  // Four short facts; two to a line keeps them readable at the sheet's width.
  auto* facts = new QGridLayout();
  facts->setHorizontalSpacing(16);
  facts->setVerticalSpacing(4);
  const QStringList texts = factTexts(competitor);
  // Fact i goes to row i / 2 and column i % 2, so fact 2 opens the second row at the left.
  for (int i = 0; i < 4; ++i) {
    m_facts[i] = createQvTextLabel(tokens::labelLarge, texts[i], this);
    m_facts[i]->setObjectName(QStringLiteral("competitorFact%1").arg(i));
    facts->addWidget(m_facts[i], i / 2, i % 2);
  }
  QLabel* note =
      createQvTextLabel(tokens::bodySmall, QStringLiteral("Quality mide la fortaleza competitiva; actualmente se calcula en US."), this);
  note->setWordWrap(true);

  // Created empty; render supplies the folders, the handler and the disabled flag on each pass.
  m_folders = new QvDropdownSelector<QString>({.values = {}, .labelOf = {}}, this);
  m_folders->setObjectName(QStringLiteral("competitorFolder"));
  m_status = createQvTextLabel(tokens::bodyMedium, QString(), this);
  m_status->setObjectName(QStringLiteral("competitorStatus"));
  m_status->setWordWrap(true);
  m_error = createQvTextLabel(tokens::bodyMedium, tokens::danger, this);
  m_error->setObjectName(QStringLiteral("competitorError"));
  // The message is shown as it is written. QLabel's automatic format detection could otherwise
  // read parts of it as markup.
  m_error->setTextFormat(Qt::PlainText);
  m_error->setWordWrap(true);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addLayout(header);
  column->addLayout(facts);
  column->addWidget(note);
  column->addWidget(m_folders);
  column->addWidget(m_status);
  column->addWidget(m_error);
  setFixedWidth(kContentWidth);

  // The two action buttons are not added to the column, since the sheet places them. They are kept
  // as QPointers because their life then depends on the sheet, and render checks them before use.
  m_cancel = new QvButton({.label = QStringLiteral("Cancelar"),
                           .tone = QvButtonTone::ghost,
                           .size = QvButtonSize::medium,
                           .variant = QvButtonVariant::text,
                           .onPressed =
                               [this] {
                                 // The local copy keeps the callback alive while it runs, even if
                                 // closing the sheet destroys this dialog and m_params with it. An
                                 // empty value stands for a cancel.
                                 if (const auto onClose = m_params.onClose) onClose(std::nullopt);
                               }},
                          this);
  m_cancel->setObjectName(QStringLiteral("competitorCancel"));
  m_add = new QvButton({.label = QStringLiteral("Añadir a Mis apps"),
                        .tone = QvButtonTone::primary,
                        .size = QvButtonSize::medium,
                        .variant = QvButtonVariant::text,
                        .icon = QvIcon::addCircle,
                        .onPressed = [this] { submit(); }},
                       this);
  m_add->setObjectName(QStringLiteral("competitorAdd"));

  // render writes to the folder selector, status and error labels without null checks, so they
  // must exist before this connection and the first call below.
  connect(m_cubit, &CubitBase::changed, this, [this] { render(); });
  render();
  loadArtwork();
}

std::vector<QWidget*> TrackCompetitorDialog::takeActions() { return {m_cancel, m_add}; }

bool TrackCompetitorDialog::showsArtwork() const { return m_hasArtwork; }

// The chosen uuid is looked up in the current folder list each time. If the folder is deleted
// while the sheet is open, the selector falls back to no folder and submit sends none. The stored
// choice is not cleared, so it counts again if the folder returns.
std::optional<QString> TrackCompetitorDialog::validFolder() const {
  if (m_selectedFolderUuid.isEmpty() || !m_cubit) return std::nullopt;
  for (const auto& folder : m_cubit->state().overview.folders)
    if (folder.uuid == m_selectedFolderUuid) return m_selectedFolderUuid;
  return std::nullopt;
}

// Derives the whole sheet from the cubit's state and the stored folder choice. It runs on each
// cubit change, on a new folder choice and after submit. Once the cubit is closed or gone, the
// last content stays as it was.
void TrackCompetitorDialog::render() {
  if (!m_cubit || m_cubit->isClosed()) return;
  const PortfolioState& state = m_cubit->state();
  const CompetitorInsightBo& competitor = m_params.competitor;
  const bool busy = portfolioBusy(*m_cubit);
  bool alreadyTracked = false;
  for (const auto& item : state.overview.items) {
    // Temporary entries do not count as being in the list, so such an app can still be added.
    if (item.type == PortfolioItemType::temporary) continue;
    // Either identifier is enough for a match. The store id is compared only when the competitor
    // has one, so a missing id never counts as a match.
    if (item.appUuid == competitor.appUuid || (competitor.storeAppId && item.storeAppId == competitor.storeAppId)) {
      alreadyTracked = true;
      break;
    }
  }

  // The empty string stands for "no folder" and comes first; validFolder maps it to none before
  // anything is sent.
  std::vector<QString> values{QString()};
  QHash<QString, QString> names{{QString(), QStringLiteral("Sin carpeta")}};
  for (const auto& folder : state.overview.folders) {
    values.push_back(folder.uuid);
    names.insert(folder.uuid, folder.name);
  }
  // The label function captures `names` by value, because the selector may ask for labels long
  // after this method has returned.
  m_folders->setParams({.values = std::move(values),
                        .value = validFolder().value_or(QString()),
                        .onChanged = [this](const QString& uuid) { m_selectedFolderUuid = uuid; render(); },
                        .labelOf = [names](const QString& uuid) { return names.value(uuid); },
                        .disabled = busy || alreadyTracked,
                        .fieldLabel = QStringLiteral("Carpeta"),
                        .searchable = true,
                        .expand = true,
                        .height = 36,
                        .maxMenuHeight = 320});

  m_status->setText(alreadyTracked ? QStringLiteral("Esta app ya está en Mis apps.")
                                   : QStringLiteral("Se añadirá a tu lista para consultar su seguimiento sin salir de "
                                                    "la app que estás analizando."));
  // The cubit is shared with the rest of the workspace, so its state may hold an error from an
  // earlier operation elsewhere. Errors appear only once this sheet has submitted.
  const bool showError = m_submitted && state.operationStatus == PortfolioOperationStatus::error && state.error;
  m_error->setVisible(showError);
  m_error->setText(showError ? state.error->message() : QString());

  if (m_cancel) {
    // Cancel is disabled while the cubit is busy, in line with the canDismiss rule of the
    // presenter.
    QvButton::Params cancel = m_cancel->params();
    cancel.enabled = !busy;
    m_cancel->setParams(std::move(cancel));
  }
  if (m_add) {
    QvButton::Params add = m_add->params();
    add.label = alreadyTracked ? QStringLiteral("Ya está en Mis apps") : QStringLiteral("Añadir a Mis apps");
    add.loading = busy;
    // A competitor without a store id cannot be added, even when nothing else stands in the way.
    add.enabled = !busy && !alreadyTracked && competitor.storeAppId.has_value();
    m_add->setParams(std::move(add));
  }
}

// Any running portfolio operation blocks a submit, not only one started here, which also stops a
// second press during the first request.
void TrackCompetitorDialog::submit() {
  if (!m_cubit || portfolioBusy(*m_cubit)) return;
  // Set before the request starts, so a state change raised during the call already renders with
  // errors allowed.
  m_submitted = true;
  // The lambda captures nothing and takes everything as parameters. Parameters are copied into the
  // coroutine's frame, while captures would be gone with the temporary lambda at the first
  // suspension.
  detach([](QPointer<TrackCompetitorDialog> self, QPointer<PortfolioCubit> cubit, CompetitorInsightBo competitor,
            std::optional<QString> folder, QString storefront) -> Task<void> {
    // An empty result leaves the sheet open, and render shows the error if the cubit's state
    // carries one. The user can then try again or cancel.
    const std::optional<PortfolioItemBo> item =
        co_await cubit->trackCompetitor(std::move(competitor), std::move(folder), std::move(storefront));
    // A sheet that went meanwhile drops the answer.
    if (!item || !self) co_return;
    if (const auto onClose = self->m_params.onClose) onClose(true);
  }(QPointer<TrackCompetitorDialog>(this), m_cubit, m_params.competitor, validFolder(), m_params.storefront));
  // Brings the sheet in line with `m_submitted` even if the cubit has reported no change yet.
  render();
}

// Artwork is optional: without a loader above this widget or without an address, the generic icon
// stays and showsArtwork answers false.
void TrackCompetitorDialog::loadArtwork() {
  ArtworkLoader* loader = lookup<ArtworkLoader>(this);
  if (!loader || !m_params.competitor.artworkUrl) return;
  detach([](QPointer<TrackCompetitorDialog> self, QPointer<ArtworkLoader> loader, QString address) -> Task<void> {
    const std::optional<QPixmap> pixmap = co_await loader->load(std::move(address));
    if (!pixmap || !self) co_return;
    // The pixel ratio is read when the image arrives, not when loading starts, so the pixmap fits
    // the screen the sheet is on by then.
    self->m_artwork->setPixmap(roundedArtwork(*pixmap, self->devicePixelRatioF()));
    self->m_hasArtwork = true;
  }(QPointer<TrackCompetitorDialog>(this), QPointer<ArtworkLoader>(loader),
           m_params.competitor.artworkUrl->toString()));
}

namespace {

// Shared by the sheet's close callback and the waiting coroutine, so it stays valid whichever of
// them ends last. `tracked` starts empty, so closing without pressing either button reads as a
// cancel.
struct SheetAnswer {
  std::optional<bool> tracked;
  // Filled only after the presenter exists. The dialog's callback is built earlier and therefore
  // reaches the presenter through this field.
  QPointer<QvModalPresenter> presenter;
};

// Kept out of the coroutine: GCC 12 mishandles braced initialisers inside coroutine bodies.
QvModalPresenter* presentSheet(QWidget* context, PortfolioCubit* cubit, const CompetitorInsightBo& competitor,
                               const QString& storefront, const std::shared_ptr<SheetAnswer>& answer) {
  // The sheet lives in the overlay layer, outside the opener's tree: it gets the holders here.
  auto* scope = new QWidget();
  // The holders must be on the scope before the dialog is built, because its constructor reads the
  // cubit from its parent and starts looking for the artwork loader.
  provideBorrowed<PortfolioCubit>(scope, cubit);
  if (ArtworkLoader* loader = lookup<ArtworkLoader>(context)) provideBorrowed<ArtworkLoader>(scope, loader);
  auto* layout = new QHBoxLayout(scope);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* dialog = new TrackCompetitorDialog({.competitor = competitor,
                                            .storefront = storefront,
                                            .onClose =
                                                [answer](std::optional<bool> tracked) {
                                                  answer->tracked = tracked;
                                                  if (QvModalPresenter* presenter = answer->presenter)
                                                    presenter->closeModal();
                                                }},
                                           scope);
  // Equal stretches on both sides centre the 480 wide dialog in the 560 wide sheet.
  layout->addStretch(1);
  layout->addWidget(dialog);
  layout->addStretch(1);
  auto* scroll = new ResearchScrollArea(scope);
  auto* sheet = new QvBottomSheet({.title = QStringLiteral("Añadir a Mis apps"),
                                   .child = scroll,
                                   .actions = dialog->takeActions(),
                                   .width = TrackCompetitorDialog::kSheetWidth});
  sheet->setObjectName(QStringLiteral("trackCompetitorSheet"));
  // canDismiss outlives this function, so it holds a QPointer. Dismissal is refused while an
  // operation runs, but a closed or destroyed cubit allows it, or the sheet could never be left.
  const QPointer<PortfolioCubit> guard(cubit);
  answer->presenter = QvModalPresenter::presentSheet(
      context, sheet,
      {.content = nullptr,
       .width = TrackCompetitorDialog::kSheetWidth,
       .canDismiss = [guard] { return !guard || guard->isClosed() || !portfolioBusy(*guard); }});
  // Keys typed while nothing inside has the focus still reach the sheet, and Escape rises from
  // there to the presenter.
  sheet->setFocusPolicy(Qt::StrongFocus);
  sheet->setFocus(Qt::OtherFocusReason);
  return answer->presenter;
}

}  // namespace

Task<std::optional<bool>> showTrackCompetitorDialog(QWidget* context, CompetitorInsightBo competitor,
                                                    QString storefront) {
  auto answer = std::make_shared<SheetAnswer>();
  QvModalPresenter* presenter = presentSheet(context, &read<PortfolioCubit>(context), competitor, storefront, answer);
  // Both buttons record their answer before they close the presenter, so after this wait `tracked`
  // is final.
  co_await presenter->waitClosed();
  co_return answer->tracked;
}

}  // namespace qv

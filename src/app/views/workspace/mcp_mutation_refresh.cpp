// Refreshes on a changed write count only, and only while the workspace's session lasts; other
// changes of the server's state are ignored.
#include "views/workspace/mcp_mutation_refresh.h"

#include <QVBoxLayout>

namespace qv {

McpMutationRefresh::McpMutationRefresh(QWidget* child, Source source, std::vector<RefreshStep> steps,
                                       QWidget* parent)
    : QWidget(parent), m_child(child), m_source(std::move(source)), m_steps(std::move(steps)),
      m_seen(m_source.mutationSequence()) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (m_child) {
    m_child->setParent(this);
    layout->addWidget(m_child);
  }
  if (m_source.holder) connect(m_source.holder, &CubitBase::changed, this, &McpMutationRefresh::sourceChanged);
}

void McpMutationRefresh::sourceChanged() {
  const std::int64_t sequence = m_source.mutationSequence();
  if (sequence == m_seen) return;
  m_seen = sequence;
  if (m_source.live && !m_source.live()) return;
  for (const RefreshStep& step : m_steps) step(this);
}

}  // namespace qv

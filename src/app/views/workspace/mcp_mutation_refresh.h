// Keeps the workspace's data in step with writes made through the local MCP server: each time
// the server announces another write, the listed holders refresh, in their order.
#pragma once

#include "core/cubit.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

namespace qv {

class McpMutationRefresh final : public QWidget {
  Q_OBJECT

 public:
  // Where writes are announced: a holder that signals its changes, and the number of writes it
  // has counted so far. `live` says whether the workspace still belongs to the session it was
  // built for (none: always): a write that ends after a sign-out refreshes nothing, since its
  // requests would go out without a session or with the next user's.
  struct Source {
    QPointer<CubitBase> holder;
    std::function<std::int64_t()> mutationSequence;
    std::function<bool()> live = {};
  };
  // One refresh, given this widget to find its holder from (created on first use).
  using RefreshStep = std::function<void(QWidget* context)>;

  // `child` is the page; the widget takes it over.
  McpMutationRefresh(QWidget* child, Source source, std::vector<RefreshStep> steps, QWidget* parent = nullptr);

  QWidget* child() const { return m_child; }

 private:
  void sourceChanged();

  QWidget* m_child;
  Source m_source;
  std::vector<RefreshStep> m_steps;
  std::int64_t m_seen;
};

}  // namespace qv

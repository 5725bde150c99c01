// The user's own tag writes set against the reads of the tag list, so that a list read on the
// server before a write landed never undoes that write on screen.
//
// A read begun after a write's answer holds the write. A read whose time on the server is not
// known against a write's — it began before the write was answered, and answered while the write
// ran or after its answer — may hold it or not: the write's effect is applied over its list (an
// answer that comes later is applied over the state anyway), and one more read is owed once no
// write runs, which begins after every answer and so shows the server's list as it is, another
// writer's change to the same tag included. Only the latest read begun is applied at all: an
// older one's answer never replaces a newer list. A write that failed changes nothing; one whose
// outcome is unknown is read again by its holder.
#pragma once

#include "entities/research/user_tag_bo.h"

#include <QList>

#include <cstdint>
#include <functional>
#include <optional>

namespace qv {

class OwnTagWrites {
 public:
  using Ticket = std::uint64_t;
  // What a write did to a list, whichever list it is given; applied again to a list that holds
  // it already, it changes nothing.
  using Patch = std::function<QList<UserTagBo>(const QList<UserTagBo>&)>;

  Ticket readStarted();
  // The read's answer is shown no more (it failed, or its holder dropped it).
  void readEnded(Ticket read);
  // The list to show for the read's answer: `list` with the writes it may not hold applied; none
  // when a newer read has begun since.
  std::optional<QList<UserTagBo>> readAnswered(Ticket read, QList<UserTagBo> list);

  Ticket writeStarted();
  // The write's answer is on screen: `patch` what it did, none when it failed.
  void writeAnswered(Ticket write, Patch patch);

  // True once, when a read whose order with a write is not known has been shown and no write
  // runs any more: the caller reads the list again.
  bool takeReread();

 private:
  struct Write {
    Ticket started = 0;
    std::optional<Ticket> answered;
    Patch patch;
  };
  Ticket m_now = 0;
  Ticket m_latestRead = 0;
  bool m_readOpen = false;
  bool m_rereadOwed = false;
  QList<Write> m_writes;  // running, or answered while a read that began before was open
};

}  // namespace qv

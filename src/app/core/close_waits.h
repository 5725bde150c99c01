// Answers a close of the window waits for: requests whose answer carries what the user cannot get
// back once the program has gone (a restore's safety backup, the only copy of the data as it was
// before the restore). An operation holds a wait from before its request goes out until what the
// answer carries is kept on disk. A close of the window while any is held is put off: the window
// says what it waits for and closes once the last hold goes (bootstrap/window_close_wait.h).
//
// `closing()` is how an operation learns that the user has asked to quit: it then keeps what it
// holds without asking anything (no save dialog) and leaves word for the next start. One per
// process; on the event loop's thread only.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <map>

namespace qv {

class CloseWaits {
 public:
  // What the window shows while a close waits for this hold.
  struct Reason {
    QString title;   // "Esperando la restauración…"
    QString detail;  // what happens once the answer is in
  };

  // Held by one operation; releasing it (or its destruction) ends this wait. Move-only.
  class Hold {
   public:
    Hold() = default;
    Hold(Hold&& other) noexcept : m_owner(other.m_owner), m_id(other.m_id) { other.m_owner = nullptr; }
    Hold& operator=(Hold&& other) noexcept;
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() { release(); }

    void release();
    bool held() const { return m_owner != nullptr; }

   private:
    friend class CloseWaits;
    Hold(CloseWaits* owner, std::uint64_t id) : m_owner(owner), m_id(id) {}
    CloseWaits* m_owner = nullptr;
    std::uint64_t m_id = 0;
  };

  [[nodiscard]] Hold hold(Reason reason);
  bool idle() const { return m_held.empty(); }
  // The reason of the earliest hold still held; empty when idle.
  Reason reason() const;

  // Set once a close of the window has been put off for a hold; a quit is under way from then on.
  bool closing() const { return m_closing; }
  void setClosing(bool closing) { m_closing = closing; }

  // Called after each hold and release (the window's wait follows it); one listener at a time,
  // named by `owner`, which alone can take it away again.
  void setOnChange(const void* owner, std::function<void()> onChange);
  void clearOnChange(const void* owner);

 private:
  void release(std::uint64_t id);
  void changed() const;

  std::map<std::uint64_t, Reason> m_held;  // by id: the earliest first
  std::uint64_t m_nextId = 1;
  bool m_closing = false;
  const void* m_listener = nullptr;
  std::function<void()> m_onChange;
};

CloseWaits& closeWaits();

}  // namespace qv

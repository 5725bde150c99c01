// A counter that stamps asynchronous work: a result is applied only while its ticket is current.
#pragma once

#include <cstdint>

namespace qv {

class Generation {
 public:
  using Ticket = std::uint64_t;

  Ticket current() const { return m_value; }
  Ticket next() { return ++m_value; }
  bool isCurrent(Ticket ticket) const { return ticket == m_value; }

 private:
  Ticket m_value = 0;
};

}  // namespace qv

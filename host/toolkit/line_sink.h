// Inside the toolkit: a sink that, while set, receives what a toolkit function would show.
#ifndef PLEIADES_HOST_TOOLKIT_LINE_SINK_H
#define PLEIADES_HOST_TOOLKIT_LINE_SINK_H

#include <mutex>

#include "host/toolkit/host_extras.h"

namespace zktoolkit {

class LineSinkSlot {
 public:
  void Set(ZkLineSink sink, void* context) {
    std::lock_guard lock(mutex_);
    sink_ = sink;
    context_ = context;
  }
  // Hands line to the sink and returns true, or returns false when no sink is set.
  bool Deliver(const char* line) {
    std::lock_guard lock(mutex_);
    if (sink_ == nullptr) return false;
    sink_(line, context_);
    return true;
  }

 private:
  std::mutex mutex_;
  ZkLineSink sink_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace zktoolkit

#endif  // PLEIADES_HOST_TOOLKIT_LINE_SINK_H

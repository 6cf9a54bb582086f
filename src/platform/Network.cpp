/*
 * Works out reachability from the system's interface list, stopping at the first match.
 */
#include "platform/Network.h"

#include <ifaddrs.h>
#include <net/if.h>

namespace platform {

Reachability readInterfaces() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return Reachability::None;
  Reachability r = Reachability::None;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    // getifaddrs may list an interface without an address.
    if (!i->ifa_addr) continue;
    const unsigned flags = i->ifa_flags;
    if ((flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK)) {
      r = Reachability::LocalNetwork;
      break;
    }
  }
  freeifaddrs(list);
  return r;
}

Reachability InterfaceNetwork::reachability() {
  // None is kept too, so a failed first read is not retried.
  if (!read_) read_ = readInterfaces();
  return *read_;
}

}  // namespace platform

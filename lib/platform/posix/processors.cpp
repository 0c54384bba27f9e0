// The processors a process may use, on Linux and the other POSIX systems.
#include "processors.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace veltrax::platform {

namespace {

#if defined(__linux__)

// The processors of the affinity mask, read with a set large enough for the
// machine (the fixed cpu_set_t stops at 1024).
int affinity_processors() {
    for (int size = 1024; size <= (1 << 22); size *= 2) {
        cpu_set_t *set = CPU_ALLOC(size);
        if (set == nullptr) break;
        const std::size_t bytes = CPU_ALLOC_SIZE(size);
        const int got = sched_getaffinity(0, bytes, set);
        const int count = got == 0 ? CPU_COUNT_S(bytes, set) : 0;
        CPU_FREE(set);
        if (got == 0) return count;
        if (errno != EINVAL) break;
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(std::min<long>(online, INT_MAX)) : 1;
}

struct Mount {
    std::string root, point;
};

// Where the control-group hierarchy of this process's CPU controller is
// mounted: cgroup2 (v2), or the cgroup (v1) mount that carries "cpu".
bool find_mount(bool v2, Mount &found) {
    std::ifstream mountinfo("/proc/self/mountinfo");
    for (std::string line; std::getline(mountinfo, line);) {
        // id parent major:minor root point options [optional...] - type source superoptions
        const std::size_t dash = line.find(" - ");
        if (dash == std::string::npos) continue;
        std::istringstream head(line.substr(0, dash)), tail(line.substr(dash + 3));
        std::string id, parent, device, root, point, type, source, options;
        head >> id >> parent >> device >> root >> point;
        tail >> type >> source >> options;
        bool match = type == "cgroup2" && v2;
        if (type == "cgroup" && !v2) {
            std::istringstream names(options);
            for (std::string name; std::getline(names, name, ',');) match = match || name == "cpu";
        }
        if (match) {
            found = {root, point};
            return true;
        }
    }
    return false;
}

// This process's group in the v2 hierarchy ("0::path") or in the v1
// hierarchy of the cpu controller ("n:cpu,cpuacct:path").
bool find_group(bool v2, std::string &group) {
    std::ifstream cgroup("/proc/self/cgroup");
    for (std::string line; std::getline(cgroup, line);) {
        const std::size_t first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        bool match = v2 ? line.compare(0, first, "0") == 0 && controllers.empty() : false;
        if (!v2) {
            std::istringstream names(controllers);
            for (std::string name; std::getline(names, name, ',');) match = match || name == "cpu";
        }
        if (match) {
            group = line.substr(second + 1);
            return true;
        }
    }
    return false;
}

// The processors that a quota of `quota` microseconds per `period` gives,
// rounded up; INT_MAX for no quota.
int quota_processors(int64_t quota, int64_t period) {
    if (quota <= 0 || period <= 0) return INT_MAX;
    return static_cast<int>(std::min<int64_t>((quota + period - 1) / period, INT_MAX));
}

// The tightest quota of the group and the groups above it, up to the root of
// the mount (which a container sees as its own group).
int cgroup_processors(bool v2) {
    Mount mount;
    std::string group;
    if (!find_mount(v2, mount) || !find_group(v2, group)) return INT_MAX;
    if (mount.root != "/" && group.compare(0, mount.root.size(), mount.root) == 0) group.erase(0, mount.root.size());
    int limit = INT_MAX;
    for (;;) {
        const std::string dir = mount.point + (group == "/" ? "" : group);
        if (v2) {
            std::ifstream max(dir + "/cpu.max");
            std::string quota;
            int64_t period = 0;
            if (max >> quota >> period && quota != "max") {
                try {
                    limit = std::min(limit, quota_processors(std::stoll(quota), period));
                } catch (const std::exception &) {
                }
            }
        } else {
            std::ifstream quota_file(dir + "/cpu.cfs_quota_us"), period_file(dir + "/cpu.cfs_period_us");
            int64_t quota = 0, period = 0;
            if (quota_file >> quota && period_file >> period) limit = std::min(limit, quota_processors(quota, period));
        }
        if (group.empty() || group == "/") break;
        const std::size_t slash = group.rfind('/');
        group.erase(slash == 0 ? 1 : slash == std::string::npos ? 0 : slash);
    }
    return limit;
}

#endif

} // namespace

int usable_processors() {
#if defined(__linux__)
    const int processors = std::min({affinity_processors(), cgroup_processors(true), cgroup_processors(false)});
#else
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    const int processors = online > 0 ? static_cast<int>(std::min<long>(online, INT_MAX)) : 1;
#endif
    return std::max(processors, 1);
}

} // namespace veltrax::platform

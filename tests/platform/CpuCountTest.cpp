#include <gtest/gtest.h>
#include <sched.h>

#include <QTemporaryDir>

#include "TestSupport.h"
#include "platform/Platform.h"

namespace {

struct TFile {
  const char *path;  // under the fake root
  const char *text;
};

}  // namespace

// The quota of the cgroups a process is in, read from a tree made like the kernel's: the
// lowest limit on the way from its cgroup to the top counts, rounded up to whole CPUs.
TEST(CpuCount, CgroupQuotaTable) {
  const struct {
    const char *what;
    std::vector<TFile> files;
    int cpus;
  } cases[] = {
      {"v2, the parent's quota limits the child without one",
       {{"proc/self/cgroup", "0::/job/step\n"},
        {"sys/fs/cgroup/cgroup.controllers", "cpu memory"},
        {"sys/fs/cgroup/job/cpu.max", "200000 100000\n"},
        {"sys/fs/cgroup/job/step/cpu.max", "max 100000\n"}},
       2},
      {"v2, the lowest of two quotas, 1.5 CPUs count as 2",
       {{"proc/self/cgroup", "0::/a/b\n"},
        {"sys/fs/cgroup/cgroup.controllers", "cpu"},
        {"sys/fs/cgroup/a/cpu.max", "400000 100000"},
        {"sys/fs/cgroup/a/b/cpu.max", "150000 100000"}},
       2},
      {"v2 without a limit",
       {{"proc/self/cgroup", "0::/user.slice\n"},
        {"sys/fs/cgroup/cgroup.controllers", "cpu"},
        {"sys/fs/cgroup/user.slice/cpu.max", "max 100000"}},
       0},
      {"v2 in a container: the host's path is not in its tree, its own cgroup is the top",
       {{"proc/self/cgroup", "0::/system.slice/docker-1234.scope\n"},
        {"sys/fs/cgroup/cgroup.controllers", "cpu"},
        {"sys/fs/cgroup/cpu.max", "300000 100000"}},
       3},
      {"v1, a Slurm job's cgroup",
       {{"proc/self/cgroup", "5:memory:/slurm/job7\n4:cpu,cpuacct:/slurm/job7\n1:name=systemd:/\n"},
        {"sys/fs/cgroup/cpu,cpuacct/slurm/job7/cpu.cfs_quota_us", "400000\n"},
        {"sys/fs/cgroup/cpu,cpuacct/slurm/job7/cpu.cfs_period_us", "100000\n"}},
       4},
      {"v1 without a quota (-1)",
       {{"proc/self/cgroup", "4:cpu,cpuacct:/\n"},
        {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "-1"},
        {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000"}},
       0},
      {"no cgroup file at all", {}, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir root;
    for (const TFile &f : c.files)
      ASSERT_TRUE(testsupport::WriteFile(root.path() + QLatin1Char('/') + QLatin1String(f.path),
                                         QByteArray(f.text)));
    EXPECT_EQ(platform::CgroupCpuLimit(root.path()), c.cpus);
  }
}

// The affinity mask counts, not the machine's processors: one CPU allowed gives 1.
TEST(CpuCount, AffinityMaskLimitsTheCount) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  int first = 0;
  while (first < CPU_SETSIZE && !CPU_ISSET(first, &saved)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const int withOne = platform::UsableCpuCount();
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(withOne, 1);
  EXPECT_GE(platform::UsableCpuCount(), 1);
  EXPECT_LE(platform::UsableCpuCount(), CPU_COUNT(&saved));
}

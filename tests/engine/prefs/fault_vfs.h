// A SQLite VFS over the default one that can fail the way a phone's storage does: a full disk refuses
// every write, a read-only file opens for reading only. Registered once under kFaultVfs.
#pragma once

namespace test {

enum class DiskFault { None, Full, ReadOnly };

inline constexpr const char* kFaultVfs = "fault";

// Registers the VFS (once) and sets the fault every file opened through it sees from now on.
void setDiskFault(DiskFault fault);

} // namespace test

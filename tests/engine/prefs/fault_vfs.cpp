/*
 * Passes SQLite's file work on to the default VFS and makes it fail on request. The first
 * setDiskFault call finds the default VFS and registers the wrapper; from then on xOpen opens the
 * real file inside SQLite's own allocation and installs kMethods, whose entries forward to it. The
 * chosen fault is one process-wide value, looked at in just two places: xWrite and xOpen. A full
 * disk therefore hits files that are already open, while the read-only fault changes only later
 * opens.
 */
#include "fault_vfs.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace test {

namespace {

// Atomic because a test may switch the fault while SQLite runs on another thread.
std::atomic<DiskFault> g_fault{DiskFault::None};
// Null until the first setDiskFault call, which also makes it the mark that registration is done.
// The functions below use it without a check.
sqlite3_vfs* g_real = nullptr;
// SQLite keeps a pointer to this after registration, so it needs static lifetime.
sqlite3_vfs g_vfs;

// The real file lives right after this header, in the same allocation SQLite gives us.
struct FaultFile {
    // Has to stay the first member: SQLite only knows the address of this base, and cast() turns
    // that same address back into a FaultFile.
    sqlite3_file base;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

FaultFile* cast(sqlite3_file* f) {
    return reinterpret_cast<FaultFile*>(f);
}
sqlite3_file* real(sqlite3_file* f) {
    return cast(f)->real();
}

int xClose(sqlite3_file* f) {
    return real(f)->pMethods->xClose(real(f));
}
int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
    return real(f)->pMethods->xRead(real(f), b, n, o);
}
// A full disk is reported before the real file is touched, so no part of the data lands. The fault
// is read on each write, so clearing it lets the next write on the same open file through.
// Truncating and syncing still work when full.
int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    if (g_fault == DiskFault::Full) return SQLITE_FULL;
    return real(f)->pMethods->xWrite(real(f), b, n, o);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file* f, int flags) {
    return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return real(f)->pMethods->xFileSize(real(f), size);
}
int xLock(sqlite3_file* f, int l) {
    return real(f)->pMethods->xLock(real(f), l);
}
int xUnlock(sqlite3_file* f, int l) {
    return real(f)->pMethods->xUnlock(real(f), l);
}
int xCheckReservedLock(sqlite3_file* f, int* out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg) {
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int xSectorSize(sqlite3_file* f) {
    return real(f)->pMethods->xSectorSize(real(f));
}
int xDeviceCharacteristics(sqlite3_file* f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int xShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) {
    real(f)->pMethods->xShmBarrier(real(f));
}
int xShmUnmap(sqlite3_file* f, int deleteFlag) {
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}
int xFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** out) {
    return real(f)->pMethods->xFetch(real(f), o, n, out);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p) {
    return real(f)->pMethods->xUnfetch(real(f), o, p);
}

// The entries are positional and must follow the order of sqlite3_io_methods. Version 3 tells
// SQLite that the table goes past the basic calls to the shared-memory ones and to xFetch and
// xUnfetch.
const sqlite3_io_methods kMethods = {3,
                                     xClose,
                                     xRead,
                                     xWrite,
                                     xTruncate,
                                     xSync,
                                     xFileSize,
                                     xLock,
                                     xUnlock,
                                     xCheckReservedLock,
                                     xFileControl,
                                     xSectorSize,
                                     xDeviceCharacteristics,
                                     xShmMap,
                                     xShmLock,
                                     xShmBarrier,
                                     xShmUnmap,
                                     xFetch,
                                     xUnfetch};

// Only the main database is downgraded; journals and temporary files keep their flags. For
// example, read-write, create and main database (0x106) become read-only and main database
// (0x101).
int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    // As the default VFS does when the file is write-protected: fall back to reading only.
    if (g_fault == DiskFault::ReadOnly && (flags & SQLITE_OPEN_MAIN_DB))
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    // The real VFS gets its own pointer, not the wrapper's, and fills outFlags itself, which is
    // how SQLite learns that the file was opened for reading only.
    const int rc = g_real->xOpen(g_real, name, real(f), flags, outFlags);
    // A file whose open failed has no methods, so SQLite will not close it.
    f->pMethods = real(f)->pMethods ? &kMethods : nullptr;
    return rc;
}

int xDelete(sqlite3_vfs*, const char* name, int sync) {
    return g_real->xDelete(g_real, name, sync);
}
int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return g_real->xAccess(g_real, name, flags, out);
}
int xFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return g_real->xFullPathname(g_real, name, n, out);
}
int xRandomness(sqlite3_vfs*, int n, char* out) {
    return g_real->xRandomness(g_real, n, out);
}
int xSleep(sqlite3_vfs*, int us) {
    return g_real->xSleep(g_real, us);
}
int xCurrentTime(sqlite3_vfs*, double* out) {
    return g_real->xCurrentTime(g_real, out);
}
int xGetLastError(sqlite3_vfs*, int n, char* out) {
    return g_real->xGetLastError(g_real, n, out);
}
int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return g_real->xCurrentTimeInt64(g_real, out);
}

} // namespace

// Must be called once before a database is opened under kFaultVfs, even with None, since that call
// registers the name. Later calls only change the fault.
void setDiskFault(DiskFault fault) {
    if (!g_real) {
        g_real = sqlite3_vfs_find(nullptr);
        std::memset(&g_vfs, 0, sizeof g_vfs);
        // Version 2 ends at xCurrentTimeInt64, the last entry filled in here.
        g_vfs.iVersion = 2;
        // SQLite allocates this many bytes per file, so it must cover the header and the real file
        // behind it: an 8-byte header and a 120-byte real file need 128.
        g_vfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + g_real->szOsFile;
        g_vfs.mxPathname = g_real->mxPathname;
        g_vfs.zName = kFaultVfs;
        g_vfs.xOpen = xOpen;
        g_vfs.xDelete = xDelete;
        g_vfs.xAccess = xAccess;
        g_vfs.xFullPathname = xFullPathname;
        g_vfs.xRandomness = xRandomness;
        g_vfs.xSleep = xSleep;
        g_vfs.xCurrentTime = xCurrentTime;
        g_vfs.xGetLastError = xGetLastError;
        g_vfs.xCurrentTimeInt64 = xCurrentTimeInt64;
        // The 0 keeps the default VFS as default, so connections that don't name this one never
        // see a fault.
        sqlite3_vfs_register(&g_vfs, 0);
    }
    g_fault = fault;
}

} // namespace test

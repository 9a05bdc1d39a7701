#include "export_files.hpp"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "orvik_kernel/io.hpp"

namespace orvik_export {

namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path, int err) {
    throw ExportError("cannot " + what + " " + path.string() + ": " + std::strerror(err));
}

// The few calls that differ between the C runtimes. On Windows the paths are
// wide strings (a narrow one would go through the ANSI code page and lose
// characters), and the replacing rename is MoveFileEx: the C runtime's
// rename refuses an existing target there.
#if defined(_WIN32)
int openForWriting(const std::filesystem::path& p) {
    // Binary, or the runtime would turn every line feed into CR LF;
    // not inherited by child processes, as O_CLOEXEC on POSIX.
    return ::_wopen(p.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}
long writeSome(int fd, const char* data, std::size_t n) {
    // _write takes an unsigned int count; larger buffers go in pieces.
    const unsigned chunk = n > 0x40000000u ? 0x40000000u : static_cast<unsigned>(n);
    return ::_write(fd, data, chunk);
}
int flushToDisk(int fd) { return ::_commit(fd); }
int closeFile(int fd) { return ::_close(fd); }
void removeFile(const std::filesystem::path& p) { ::_wunlink(p.c_str()); }
int processId() { return ::_getpid(); }
void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const auto err = static_cast<int>(::GetLastError());
        removeFile(from);
        throw ExportError("cannot write " + to.string() + ": " + std::system_category().message(err));
    }
}
#else
int openForWriting(const std::filesystem::path& p) {
    return ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}
long writeSome(int fd, const char* data, std::size_t n) { return ::write(fd, data, n); }
int flushToDisk(int fd) { return ::fsync(fd); }
int closeFile(int fd) { return ::close(fd); }
void removeFile(const std::filesystem::path& p) { ::unlink(p.c_str()); }
int processId() { return static_cast<int>(::getpid()); }
void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        const int err = errno;
        removeFile(from);
        fail("write", to, err);
    }
}
#endif

}  // namespace

void ensureDirectory(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        throw ExportError("cannot create directory " + dir.string() + ": " + ec.message());
    }
    if (!std::filesystem::is_directory(dir, ec)) {
        throw ExportError("cannot create directory " + dir.string() + ": it exists and is not a directory");
    }
}

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
    // Same directory as the target, so that the rename stays on one file
    // system and is atomic; the pid keeps two concurrent exports apart.
    std::filesystem::path tmp = path;
    tmp += ".tmp-" + std::to_string(processId());
    const int fd = openForWriting(tmp);
    if (fd < 0) {
        fail("write", path, errno);
    }
    const auto abandon = [&](int err) {
        closeFile(fd);
        removeFile(tmp);
        fail("write", path, err);
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const long n = writeSome(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            abandon(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    // Without the flush a crash after the rename could leave the new name
    // pointing at an empty file on some file systems.
    if (flushToDisk(fd) != 0) {
        abandon(errno);
    }
    if (closeFile(fd) != 0) {
        const int err = errno;
        removeFile(tmp);
        fail("write", path, err);
    }
    replaceFile(tmp, path);
}

}  // namespace orvik_export

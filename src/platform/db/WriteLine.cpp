#include "platform/db/WriteLine.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zx {

namespace {

// The file holds the number of the next place (8 bytes at its start, under a lock of
// those bytes while a place is taken); place n is the byte kFirstPlace + n, locked by its
// holder as long as it holds it. Bytes past the end of a file may be locked.
constexpr off_t kFirstPlace = 4096;
constexpr std::int64_t kLastPlace = std::int64_t(1) << 60;

bool lockRange(int fd, short type, off_t start, off_t length)
{
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = start;
    l.l_len = length;
    return ::fcntl(fd, F_OFD_SETLK, &l) == 0;
}

} // namespace

WriteLine::WriteLine(QString database) : m_database(std::move(database)) {}

WriteLine::~WriteLine()
{
    if (m_fd >= 0)
        ::close(m_fd); // lets go of the place with the file
}

QString WriteLine::fileFor(const QString& database)
{
    const QFileInfo fi(database);
    return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral("-line");
}

bool WriteLine::openFile()
{
    if (m_fd >= 0)
        return true;
    if (m_unusable)
        return false;
    const QByteArray file = QFile::encodeName(fileFor(m_database));
    // Never through a link: another user may plant one at the name, to the database or to
    // any file this user may write, and the line writes its number into what it opens.
    constexpr int kFlags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    m_fd = ::open(file.constData(), kFlags);
    if (m_fd < 0 && errno == ENOENT) {
        // Whoever may write the database may queue for it.
        struct stat db {};
        const mode_t mode = ::stat(QFile::encodeName(m_database).constData(), &db) == 0 ? (db.st_mode & 0666) : 0600;
        m_fd = ::open(file.constData(), kFlags | O_CREAT | O_EXCL, mode);
        if (m_fd >= 0)
            ::fchmod(m_fd, mode); // past the umask
        else if (errno == EEXIST)
            m_fd = ::open(file.constData(), kFlags);
    }
    // Only a plain file of its own: not a folder or a device, nor another file's second name
    // (a hard link to the database), whose first bytes the number would overwrite.
    struct stat own {};
    if (m_fd >= 0 && (::fstat(m_fd, &own) != 0 || !S_ISREG(own.st_mode) || own.st_nlink != 1)) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_unusable = m_fd < 0;
    return m_fd >= 0;
}

bool WriteLine::join()
{
    if (m_place >= 0)
        return true;
    if (!openFile())
        return false;
    // The number is held for a read and a write; a program stopped in between (by a
    // debugger), or a lock of it by anyone who may read the file, costs the others the
    // line, not the write, and not more than a moment of it.
    QElapsedTimer waited;
    waited.start();
    while (!lockRange(m_fd, F_WRLCK, 0, 8)) {
        if ((errno != EAGAIN && errno != EACCES && errno != EINTR) || waited.hasExpired(100)) {
            m_unusable = errno != EAGAIN && errno != EACCES && errno != EINTR;
            return false;
        }
        QThread::usleep(100);
    }
    std::int64_t next = 0;
    if (::pread(m_fd, &next, sizeof next, 0) != sizeof next || next < 0 || next >= kLastPlace)
        next = 0;
    bool taken = lockRange(m_fd, F_WRLCK, kFirstPlace + next, 1);
    const std::int64_t after = next + 1;
    if (taken && ::pwrite(m_fd, &after, sizeof after, 0) != sizeof after) {
        lockRange(m_fd, F_UNLCK, kFirstPlace + next, 1);
        taken = false;
    }
    lockRange(m_fd, F_UNLCK, 0, 8);
    if (taken)
        m_place = next;
    return taken;
}

bool WriteLine::front() const
{
    if (m_place <= 0)
        return true;
    // Is any place before this one still held? One question for all of them.
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = kFirstPlace;
    l.l_len = m_place;
    if (::fcntl(m_fd, F_OFD_GETLK, &l) != 0)
        return true;
    return l.l_type == F_UNLCK;
}

void WriteLine::leave()
{
    if (m_place < 0)
        return;
    lockRange(m_fd, F_UNLCK, kFirstPlace + m_place, 1);
    m_place = -1;
}

} // namespace zx

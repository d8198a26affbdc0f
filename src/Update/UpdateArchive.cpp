/*
 * Unpacks a zip by passing each entry from a libarchive reader to a libarchive disk writer. Every
 * header is checked and rewritten before the writer sees it, then a file's data is copied block by
 * block under one size limit for the whole archive. Any problem ends in fail(), which throws; the
 * two handles are then freed, but what was already written stays in the folder.
 */
#include "Update/UpdateArchive.h"

#include "Platform/FileNameBytes.h"
#include "Update/UpdateInstallError.h"

#include <QList>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace UpdateArchive {

namespace {

struct ReadDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
};

[[noreturn]] void fail()
{
    throw UpdateInstallError(UpdateInstallError::Kind::unzipFailed);
}

// Only a whole part equal to ".." is refused: a/../b fails, a/..b passes.
bool isSafeRelativePath(const QByteArray& path)
{
    if (path.isEmpty() || path.startsWith('/')) {
        return false;
    }
    for (const QByteArray& part : path.split('/')) {
        if (part == "..") {
            return false;
        }
    }
    return true;
}

} // namespace

void extractZip(const QString& archivePath, const QString& folder, qint64 maxBytes)
{
    const std::unique_ptr<archive, ReadDeleter> reader(archive_read_new());
    const std::unique_ptr<archive, WriteDeleter> writer(archive_write_disk_new());
    if (!reader || !writer) {
        fail();
    }
    archive_read_support_format_zip(reader.get());
    // The permission bits are set as given, whatever the umask, which is why they are masked
    // below.
    archive_write_disk_set_options(writer.get(),
        ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS
            | ARCHIVE_EXTRACT_NO_OVERWRITE);
    if (archive_read_open_filename(reader.get(), FileNameBytes::encode(archivePath).constData(), 64 * 1024)
        != ARCHIVE_OK) {
        fail();
    }
    const QByteArray root = FileNameBytes::encode(folder);
    qint64 total = 0;
    int entries = 0;
    archive_entry* entry = nullptr;
    while (true) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) {
            break;
        }
        // A warning from the reader also counts as failure. Folders count as entries too, so the
        // entry after number 10000 fails.
        if (status != ARCHIVE_OK || ++entries > maxEntries) {
            fail();
        }
        const mode_t type = archive_entry_filetype(entry);
        const char* name = archive_entry_pathname(entry);
        // Only relative paths, checked here: the folder put in front makes
        // them absolute for the writer.
        if (!name || (type != AE_IFREG && type != AE_IFDIR) || archive_entry_hardlink(entry)
            || !isSafeRelativePath(QByteArray(name))) {
            fail();
        }
        // The joined path is built before the entry is changed, because name points into the
        // entry's own storage.
        archive_entry_set_pathname(entry, QByteArray(root + '/' + name).constData());
        // For example 0777 becomes 0755 and 0664 becomes 0644; setuid, setgid and sticky bits are
        // dropped.
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0755);
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK) {
            fail();
        }
        if (type != AE_IFREG) {
            continue;
        }
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        while (true) {
            const int read = archive_read_data_block(reader.get(), &block, &size, &offset);
            if (read == ARCHIVE_EOF) {
                break;
            }
            // Counts the bytes really unpacked, not the size a header states, and does so before
            // the block is written. The sum runs on across entries.
            total += qint64(size);
            if (read != ARCHIVE_OK || total > maxBytes
                || archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK) {
                fail();
            }
        }
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK) {
            fail();
        }
    }
    // Closing applies what the writer put off, such as folder permissions, so an error can still
    // appear here.
    if (archive_write_close(writer.get()) != ARCHIVE_OK) {
        fail();
    }
}

} // namespace UpdateArchive

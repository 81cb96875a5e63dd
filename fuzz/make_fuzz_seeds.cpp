// Writes the seeds of the fuzz targets that read the program's own files from
// real ones: a recordings root made by the recordings generator, its day index
// written by the recording store, archives of it, and a settings store written
// through the store; and of those that read server answers from the simulated
// recorder's: its file answers as they come off the wire, its crash-report
// endpoint's answers and its answers to a transmission; and transmission
// journals written through the journal. Run again when a format changes:
//   cmake --build build-fuzz --target make_fuzz_seeds
//   build-fuzz/fuzz/make_fuzz_seeds fuzz/corpus
#include "encrypt.h"
#include "http_singleton.h"
#include "korvanesim.h"
#include "recordingsgenerator.h"
#include "settings.h"
#include "simcrashendpoint.h"
#include "simdownloads.h"
#include "simresponse.h"
#include "simservercheck.h"
#include "wz_transcode_log.h"
#include "wzindexmanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <cstdlib>

namespace {
// Set once in main before the first seed is made; seed() builds its paths from it.
QString g_corpus;
// Counts the files seed() has written in full, for the closing line of main.
int g_written = 0;

// Each target has its own folder under the corpus root. A file of the same name is overwritten, so
// a second run refreshes the seeds in place, while a seed whose name is no longer produced stays
// on disk. A failed or short write ends the program with status 1, so that an incomplete corpus
// does not pass for a finished one.
void seed(const char *target, const QString &name, const QByteArray &bytes)
{
    const QString folder = g_corpus + QLatin1Char('/') + QLatin1String(target);
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
    ++g_written;
}

// A file that cannot be opened gives empty bytes, just as an empty file does; a caller that has to
// notice must test for that, as archive_seeds does with the sparse archive.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// For files the generator stores encrypted: the seed holds the decrypted text. Files to be taken
// byte for byte go through read() instead.
QByteArray plain(const QString &path)
{
    return Encrypt().decryptFile(QFile::encodeName(path).constData());
}

// Keeps the order of the paths; the index writer takes file infos where the generated day lists
// plain paths.
QList<QFileInfo> infos(const QStringList &paths)
{
    QList<QFileInfo> out;
    for (const QString &path : paths)
        out.append(QFileInfo(path));
    return out;
}

// The day index the recording store writes over a generated day.
QByteArray day_index(const RecDay &day)
{
    // The day keeps video and audio files in one list, but the index writer wants them apart, so
    // they are split by the audio flag.
    QStringList videos;
    QStringList audios;
    for (const RecFile &file : day.files)
        (file.audio ? audios : videos).append(file.data_path);
    WZIndexManager index;
    // Alarms and thumbnails share one argument, so their lists are joined. The index is written to
    // disk inside this call and has to exist before the read that follows.
    index.create_wzindexfile(day.folder, infos(videos), infos(day.alarms + day.thumbnails), infos(day.tag_files),
                             infos(audios), infos(day.previews));
    return read(WZIndexManager::get_wzvideo_indexfile_path(QFileInfo(day.folder)));
}

// An archive of every file under folder, named relative to it.
QByteArray archive_of(const QString &folder, bool gzip, bool zip)
{
    struct archive *a = archive_write_new();
    // Restricted pax writes an ordinary ustar header unless an entry needs an extended one, so a
    // usual day gives a plain tar.
    if (zip)
        archive_write_set_format_zip(a);
    else
        archive_write_set_format_pax_restricted(a);
    if (gzip)
        archive_write_add_filter_gzip(a);
    // libarchive writes into this fixed 8 MiB block and does not enlarge it, so the finished
    // archive, headers and padding included, has to fit.
    QByteArray out(8 << 20, '\0');
    size_t used = 0;
    archive_write_open_memory(a, out.data(), size_t(out.size()), &used);
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files.append(it.next());
    // Directory iteration has no defined order; sorting puts the entries in the same order for the
    // same set of names.
    files.sort();
    for (const QString &path : std::as_const(files)) {
        const QByteArray data = read(path);
        struct archive_entry *entry = archive_entry_new();
        // Relative names keep the scratch folder out of the archive: a file x/y under folder is
        // stored as x/y.
        archive_entry_set_pathname(entry, QDir(folder).relativeFilePath(path).toUtf8().constData());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        // The size belongs to the header, so it must be set before the header is written;
        // libarchive then accepts no more content than was declared.
        archive_entry_set_size(entry, data.size());
        archive_write_header(a, entry);
        archive_write_data(a, data.constData(), size_t(data.size()));
        archive_entry_free(entry);
    }
    // Closing writes the end of the archive and whatever the compressor still holds. Only after it
    // does used cover everything, so the buffer is cut to length after this call.
    archive_write_close(a);
    archive_write_free(a);
    out.truncate(qsizetype(used));
    return out;
}

// One member of an archive for hostile_tar(), which lets a seed state names, types and links that
// no real folder could supply.
struct Entry
{
    QByteArray path;
    // One of libarchive's AE_IF constants. For a hard link it stays AE_IFREG, and the flag below
    // makes the difference.
    int type;
    QByteArray data; // content, or link target
    // When true, data names the member linked to instead of holding content.
    bool hardlink = false;
};

// Takes the members from a list instead of from disk. Paths go to libarchive without any cleaning,
// and the order of the list is kept, because a link has to come before the member whose path runs
// through it.
QByteArray hostile_tar(const QList<Entry> &entries)
{
    struct archive *a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    QByteArray out(1 << 20, '\0');
    size_t used = 0;
    archive_write_open_memory(a, out.data(), size_t(out.size()), &used);
    for (const Entry &e : entries) {
        struct archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.path.constData());
        archive_entry_set_filetype(entry, e.type);
        archive_entry_set_perm(entry, 0644);
        if (e.hardlink) {
            archive_entry_set_hardlink(entry, e.data.constData());
            // A hard link shares the content of its target, so it declares no bytes of its own,
            // and the data write below is skipped for it as well.
            archive_entry_set_size(entry, 0);
        } else if (e.type == AE_IFLNK) {
            archive_entry_set_symlink(entry, e.data.constData());
        } else if (e.type == AE_IFREG) {
            archive_entry_set_size(entry, e.data.size());
        }
        archive_write_header(a, entry);
        // Only regular files have a body; links, the fifo and the directory consist of their
        // header alone.
        if (e.type == AE_IFREG && !e.hardlink)
            archive_write_data(a, e.data.constData(), size_t(e.data.size()));
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
    out.truncate(qsizetype(used));
    return out;
}

// One ustar header declaring size bytes, followed by data (possibly fewer).
QByteArray ustar(const QByteArray &name, qint64 size, const QByteArray &data)
{
    // A tar header is one 512-byte block. Starting from zeros leaves unused fields empty and ends
    // short texts with a NUL. The name field is the first 100 bytes, so a longer name would run
    // into the mode field.
    QByteArray header(512, '\0');
    header.replace(0, name.size(), name);
    // Writes value as zero-padded octal, one digit short of the field so that the NUL already
    // there ends it: octal(100, 8, 0644) puts "0000644" at bytes 100 to 106 and leaves byte 107.
    // Nothing is cut when a value needs more digits: 10 GiB is 120000000000 in octal, twelve
    // digits, and fills the size field from 124 to 135 exactly.
    const auto octal = [&header](int at, int width, qint64 value) {
        const QByteArray digits = QByteArray::number(value, 8).rightJustified(width - 1, '0');
        header.replace(at, digits.size(), digits);
    };
    octal(100, 8, 0644);
    octal(108, 8, 0);
    octal(116, 8, 0);
    octal(124, 12, size);
    // The modification time is a constant, so the same arguments give the same bytes on each run.
    octal(136, 12, 1709649000);
    // Type '0' marks a regular file.
    header[156] = '0';
    // The magic with its NUL, then the version "00". The literal is in two pieces because "\000"
    // would be read as a single octal escape, and the length is given because the text contains a
    // NUL.
    header.replace(257, 8, QByteArray("ustar\0" "00", 8));
    // Tar defines the checksum with its own field counted as eight spaces, so these go in after
    // the other fields and before the sum.
    header.replace(148, 8, "        ");
    unsigned sum = 0;
    // The bytes are added as unsigned values; where char is signed, a byte above 0x7f in the name
    // would otherwise lower the sum.
    for (char c : std::as_const(header))
        sum += unsigned(uchar(c));
    // Six octal digits and a NUL take seven of the eight bytes; the last one keeps its space from
    // above.
    header.replace(148, 7, QByteArray::number(sum, 8).rightJustified(6, '0') + '\0');
    return header + data;
}

// GNU tar's sparse form of a file that is one hole but for a few bytes.
QByteArray gnu_sparse_tar(const QString &work)
{
    const QString source = work + QStringLiteral("/sparse");
    QDir().mkpath(source);
    QFile file(source + QStringLiteral("/s.wzvideo"));
    // The file is 16 MiB long, with four bytes written at the 8 MiB mark. The rest is never
    // written, which leaves holes on file systems that support them.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(16LL << 20) || !file.seek(8LL << 20) || file.write("data") != 4)
        return QByteArray();
    // Closed before tar starts, so that the four bytes are flushed to disk.
    file.close();
    const QString archive = work + QStringLiteral("/sparse.tar");
    QProcess tar;
    // With -C the member is named s.wzvideo alone, without the scratch path.
    tar.start(QStringLiteral("tar"), {QStringLiteral("--sparse"), QStringLiteral("-cf"), archive, QStringLiteral("-C"),
                                      source, QStringLiteral("s.wzvideo")});
    // A tar that is missing, fails or takes over a minute gives an empty result, and archive_seeds
    // then leaves this seed out instead of stopping.
    if (!tar.waitForFinished(60000) || tar.exitCode() != 0)
        return QByteArray();
    return read(archive);
}

// Makes three small days under one root and takes from them the seeds of the camera index, tag
// file and integrity journal targets. The first day supplies the current forms; its plan is copied
// and altered for the other two.
void store_seeds(const QString &work)
{
    RecordingsGenerator generator(work + QStringLiteral("/store"));
    RecDayPlan plan;
    // Two frames a second for one second at 32 by 24 pixels: the seeds need the files around the
    // video, not its pictures, so the video is kept tiny.
    plan.fps = 2;
    plan.seconds = 1;
    plan.size = QSize(32, 24);
    plan.tags = true;
    plan.nfo = RecNfoForm::Both;
    RecCameraPlan first(1, QStringLiteral("Entrée"));
    first.alarms = 1;
    plan.cameras = {first};
    const RecDay day = generator.add_day(plan);

    // Camera index files: the day form, the camera form, one whose content
    // names another camera, and the old line format.
    for (const QString &path : day.nfo_files)
        seed("fuzz_camera_index", QFileInfo(path).fileName().contains(QLatin1String("index")) ? "day_form.json" : "camera_form.json",
             plain(path));
    RecDayPlan other = plan;
    // Copies of the plan get a date of their own, so that this day is not generated over the first
    // one.
    other.date = QDate(2024, 3, 13);
    other.nfo = RecNfoForm::Camera;
    RecCameraPlan renamed(7, QStringLiteral("Quai"));
    // The plan's camera is 7 while its index file is told to say 5, which makes the two disagree.
    renamed.nfo_id = 5;
    other.cameras = {renamed};
    seed("fuzz_camera_index", QStringLiteral("camera_form_other_id.json"), plain(generator.add_day(other).nfo_files.first()));
    RecDayPlan old = plan;
    old.date = QDate(2024, 3, 14);
    old.nfo = RecNfoForm::Old;
    old.cameras = {RecCameraPlan(1, QStringLiteral("Entrée")), RecCameraPlan(2, QStringLiteral("Parking"))};
    const RecDay old_day = generator.add_day(old);
    // The files of both cameras are joined into one seed, and taken with read() because the old
    // lines are used as they stand on disk.
    QByteArray old_lines;
    for (const QString &path : old_day.nfo_files)
        old_lines += read(path);
    seed("fuzz_camera_index", QStringLiteral("old_format.txt"), old_lines);

    // Tag files, current and old.
    seed("fuzz_tag_file", QStringLiteral("tag.json"), plain(day.tag_files.first()));
    // Built directly from its fields, since the generated day only has tag files in the current
    // form.
    seed("fuzz_tag_file", QStringLiteral("old_format.txt"),
         RecordingsGenerator::old_format_line(QStringLiteral("tag"),
                                              QStringLiteral("id=t1|cam_id=1|user_id=7|datetime=20240312101500|name=Repère 1|"
                                                             "created_at=2024-03-12T10:15:00|description=Passage|"
                                                             "encoded_at=2024-03-12T10:15:00")));

    // The hash journal: as written, where the day now lies (fuzz_integrity_journal
    // makes the same files under "@DAY@"), and as written elsewhere.
    const QByteArray journal = plain(day.journal);
    seed("fuzz_integrity_journal", QStringLiteral("journal_moved_day.json"), journal);
    // The journal holds absolute paths below a scratch folder that changes on each run. Swapping
    // the day's folder for a marker makes the seed independent of it.
    QByteArray here = journal;
    here.replace(day.folder.toUtf8(), "@DAY@");
    seed("fuzz_integrity_journal", QStringLiteral("journal.json"), here);
    QStringList relative;
    for (const QString &path : day.journalled)
        relative.append(QDir(day.folder).relativeFilePath(path));
    // Printed relative to the day, so the list can be compared with the files
    // fuzz_integrity_journal creates.
    std::printf("journalled: %s\n", qPrintable(relative.join(QLatin1Char(' '))));
}

// Generates one day with two cameras, lets the recording store index it, and uses the result three
// ways: the index alone, the index joined with the tag files, and the whole folder packed as
// archives.
void player_seeds(const QString &work)
{
    RecordingsGenerator generator(work + QStringLiteral("/player"), QStringLiteral("korvane_0a1b-2c3d-4e5f-6789"));
    RecDayPlan plan;
    plan.date = QDate(2025, 6, 19);
    plan.start = QTime(12, 0, 0);
    plan.minutes = 2;
    plan.fps = 2;
    plan.seconds = 1;
    plan.size = QSize(32, 24);
    plan.tags = true;
    plan.tag_time_format = QStringLiteral("yyyyMMddHHmmss");
    plan.nfo = RecNfoForm::Both;
    plan.alarm_second = 30;
    plan.cameras = {RecCameraPlan(1, QStringLiteral("Entrée"), {1}, RecCodec::H264, QString(), true, 1),
                    RecCameraPlan(2, QStringLiteral("Parking"), {1}, RecCodec::H264, QString(), false, 1)};
    const RecDay day = generator.add_day(plan);
    const QByteArray moved = day_index(day);
    // The folder above the recordings root; this is the part of each path that changes from run to
    // run and is swapped for a fixed prefix below.
    const QString written = QFileInfo(generator.root()).path();
    QByteArray here = moved;
    // Only the copy is altered. The untouched index names the scratch folder, and so serves as the
    // index of a day that has since been moved.
    here.replace(written.toUtf8(), "/srv/lumora");
    seed("fuzz_day_index", QStringLiteral("index.json"), here);
    seed("fuzz_day_index", QStringLiteral("index_moved_day.json"), moved);
    QByteArray tags;
    // Each tag file is preceded by a NUL, so the joined seed reads index, NUL, tag, NUL, tag, and
    // its parts can be told apart.
    for (const QString &path : day.tag_files)
        tags += '\0' + plain(path);
    seed("fuzz_player_day_data", QStringLiteral("index_and_tags"), here + tags);
    seed("fuzz_player_day_data", QStringLiteral("moved_index_and_tags"), moved + tags);

    // Archives of the day as downloads bring them.
    seed("fuzz_archive_entries", QStringLiteral("day.wztar"), archive_of(day.folder, false, false));
    seed("fuzz_archive_entries", QStringLiteral("day.wztar.gz"), archive_of(day.folder, true, false));
    seed("fuzz_archive_entries", QStringLiteral("day.zip"), archive_of(day.folder, false, true));
}

void archive_seeds(const QString &work)
{
    // The members climb out with "..", start at the root, pass through a symbolic link, link to
    // another member, or are no regular file at all. Order matters: "link" comes before
    // "link/evil", and "h" before the hard link "g" that names it.
    seed("fuzz_archive_entries", QStringLiteral("hostile.wztar"),
         hostile_tar({{"../x", AE_IFREG, "evil"},
                      {"/abs/y.wzvideo", AE_IFREG, "in"},
                      {"a/../b.wzvideo", AE_IFREG, "in"},
                      {"link", AE_IFLNK, "../outside"},
                      {"link/evil", AE_IFREG, "in"},
                      {"out/evil", AE_IFREG, "in"},
                      {"h", AE_IFREG, "in"},
                      {"g", AE_IFREG, "h", true},
                      {"p", AE_IFIFO, ""},
                      {"d/", AE_IFDIR, ""},
                      {".pack.wztar.unpacking/0", AE_IFREG, "staged"},
                      {".", AE_IFREG, "root"}}));
    // The first member is complete: 3000 bytes and 72 of padding make 3072, six blocks of 512. The
    // second declares 10 GiB but is followed by only 4096 bytes, so the archive ends inside its
    // content.
    seed("fuzz_archive_entries", QStringLiteral("truncated_declaring_10GiB.wztar"),
         ustar("first.wzvideo", 3000, QByteArray(3000, 'f') + QByteArray(512 - 3000 % 512, '\0'))
             + ustar("cut.wzvideo", 10LL << 30, QByteArray(4096, 'c')));
    // Forty members of one header block and one data block each, which need no padding: 40960
    // bytes. The 1024 zero bytes added at the end are the two empty blocks that close a tar.
    QByteArray many;
    for (int i = 0; i < 40; ++i)
        many += ustar(QByteArray("d/small") + QByteArray::number(i), 512, QByteArray(512, 's'));
    seed("fuzz_archive_entries", QStringLiteral("many_small.wztar"), many + QByteArray(1024, '\0'));
    const QByteArray sparse = gnu_sparse_tar(work);
    if (!sparse.isEmpty())
        seed("fuzz_archive_entries", QStringLiteral("gnu_sparse.wztar"), sparse);
}

// The settings file is produced by calling the store's own setters, so the seed has the layout the
// program really writes.
void settings_seeds(const QString &work)
{
    // Standalone mode and the external path decide which file the store uses, so both are set
    // before the first Settings object exists. They stay set for the rest of the process.
    Http_singleton::instance()->set_standalone(true);
    Http_singleton::instance()->set_external_path(work + QStringLiteral("/settings/"));
    QDir().mkpath(work + QStringLiteral("/settings/external"));
    {
        // The object lives only in this block: it is synced and destroyed before the file is read
        // for the seed.
        Settings settings;
        settings.set_global_favorites_groupnames({QStringLiteral("D\u00e9faut"), QStringLiteral("Site A")});
        settings.set_use_system_proxy(true);
        settings.set_hardware_decoder(QStringLiteral("OpenGL"));
        settings.set_main_window_geometry(10, 20, 1280, 720, false);
        settings.add_favoris(QStringLiteral("Siège"), QStringLiteral("192.168.1.20"), QStringLiteral("op"),
                             QStringLiteral("https://192.168.1.20:8443"), QStringLiteral("secret"));
        settings.add_favoris(QStringLiteral("Dépôt"), QStringLiteral("rec.example"), QStringLiteral("admin"),
                             QStringLiteral("https://rec.example"), QStringLiteral("autre"));
        settings.add_new_group(QStringLiteral("Nord"));
        // The store makes its own keys for favourites, so they are asked for after the favourites
        // are added; the test below keeps first() from being called on an empty list.
        const QStringList keys = settings.get_favoris_keys();
        if (!keys.isEmpty())
            settings.add_favoris_to_group(keys.first(), QStringLiteral("Nord"), 0);
        // The address and login of the first favourite, joined by a hyphen. The calls that follow
        // use the same scope, so their values belong together.
        const QString scope = QStringLiteral("https://192.168.1.20:8443-op");
        settings.set_bandeau_config(scope, 2, 1, 2, true, false, true);
        settings.set_bandeau_grid(scope, 1, 2);
        settings.set_bandeau_camera(scope, 0, QStringLiteral("Entrée"), QStringLiteral("1"), 0);
        settings.set_bandeau_camera_cell(scope, 0, 0, 0, 1, 1, 2, 1, 0, 1, 0);
        settings.set_bandeau_geometry(scope, 0, 0, 800, 200);
        settings.set_workspace_autoload(scope, 1);
        settings.sync();
    }
    seed("fuzz_config_conf", QStringLiteral("config.conf"), read(work + QStringLiteral("/settings/external/config.conf")));
}

// Short texts written by hand, for targets whose input needs no generated files.
void text_seeds()
{
    // Plain words, one with spaces and a line end around it, one outside ASCII spelled as UTF-8
    // bytes, and one naming both choices at once.
    const std::pair<const char *, QByteArray> hints[] = {{"opengl.conf", "OpenGL"},
                                                          {"software_spaced.conf", "  software\n"},
                                                          {"automatic.conf", "Automatique (syst\xc3\xa8me)"},
                                                          {"both.conf", "opengl software"}};
    for (const auto &[name, hint] : hints)
        seed("fuzz_render_hint", QLatin1String(name), hint);
    // The simulated recorder's answers to a save.
    seed("fuzz_workspace_reply", QStringLiteral("saved.json"), R"({"wzreturncode":0,"wzerrmesg":"","wzerrcode":""})");
    seed("fuzz_workspace_reply", QStringLiteral("refused.json"),
         R"({"wzreturncode":3,"wzerrmesg":"Session expir\u00e9e","wzerrcode":"E_SESSION"})");
    seed("fuzz_workspace_reply", QStringLiteral("code_only.json"), R"({"wzreturncode":-2})");
    // Page globals as the simulated recorder's pages define them: the first
    // byte chooses the page's address.
    const QByteArray control = R"({"wzpageautoreload": true})";
    const QByteArray user = R"({"user_login":"op","user_pass64":"c2VjcmV0"})";
    // The parts are the address byte, the session object, the control object and the user object,
    // with a NUL between the objects. The first byte is built by count because a zero byte given
    // as a C string would come out empty.
    seed("fuzz_page_globals", QStringLiteral("session_given"),
         QByteArray(1, '\0')
             + R"({"sessionid":"S1","session_auto_key":"K1","server_hostname":"rec","user_login":"op","server_address":"srv.example","server_proto":"https","server_port":"8443"})"
             + '\0' + control + '\0' + user);
    // The session has an id and a login but no server keys, so nothing in it tells which server it
    // belongs to.
    seed("fuzz_page_globals", QStringLiteral("session_without_server"),
         QByteArray(1, '\1') + R"({"sessionid":"S2","user_login":"op"})" + '\0' + R"({"wzpageautoreload": false})"
             + '\0' + user);
    // The second object is the word null and the third is absent, which covers globals that are
    // undefined and input that ends early.
    seed("fuzz_page_globals", QStringLiteral("session_wrong_default_port"),
         QByteArray(1, '\2') + R"({"sessionid":"S3","server_address":"192.168.1.20","server_port":"443"})" + '\0' + "null");
    // Only the session object follows the address byte, and its IPv6 address is written without
    // brackets.
    seed("fuzz_page_globals", QStringLiteral("session_ipv6"),
         QByteArray(1, '\4') + R"({"sessionid":"S4","server_address":"fd00::20","server_port":"8080"})");
}

// A whole answer of the simulated recorder to a GET, as it comes off the wire.
QByteArray raw_answer(const KorvaneSim &sim, const QByteArray &target)
{
    QTcpSocket socket;
    // The calls on this socket block the thread, so the simulated recorder can answer only because
    // answer_seeds gives it a thread of its own.
    socket.connectToHost(QHostAddress::LocalHost, sim.httpPort());
    if (!socket.waitForConnected(5000)) {
        std::fprintf(stderr, "no connection to the simulated recorder\n");
        std::exit(1);
    }
    // HTTP/1.0 with "Connection: close" makes the closing of the connection the end of the answer.
    // This suits the answer that is sent without a length.
    socket.write("GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    // Reads until the recorder closes the connection or sends nothing for five seconds.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        answer += socket.readAll();
    // Bytes that came in together with the close are still in the socket's buffer when the loop
    // ends, and would be lost without this last read.
    answer += socket.readAll();
    // Catches an empty answer too, so that a recorder that stayed silent does not end up as a
    // seed.
    if (!answer.startsWith("HTTP/")) {
        std::fprintf(stderr, "no answer to %s\n", target.constData());
        std::exit(1);
    }
    return answer;
}

// What the recorder's file downloads answer, for the transfer thread and the
// single-file row: a file (its digest forms, its types) or an error in its place.
void answer_seeds()
{
    KorvaneSim::Options options;
    // raw_answer speaks over a bare TCP socket without TLS, so the recorder has to serve plain
    // HTTP.
    options.https = false;
    // Needed because raw_answer blocks the calling thread while it waits for the recorder.
    options.ownThread = true;
    KorvaneSim sim(options);
    SimDownloads downloads(sim);
    if (!sim.start()) {
        std::fprintf(stderr, "simulated recorder: %s\n", qPrintable(sim.errorString()));
        std::exit(1);
    }
    downloads.addFile(QStringLiteral("small.wzvideo"), QByteArray("WZV1\0\x01\x02") + QByteArray(120, '\x7f'));
    // Seed names paired with request targets. The query tells the recorder how to dress the same
    // file or which error to send in its place; missing.wzvideo is never added, so it stands for a
    // file the recorder lacks.
    const std::pair<const char *, const char *> answers[] = {
        {"file", "small.wzvideo"},
        {"file_with_digest", "small.wzvideo?digest=1"},
        {"file_digest_in_colons", "small.wzvideo?digest=colons"},
        {"file_digest_sha512", "small.wzvideo?digest=sha512"},
        {"file_force_download", "small.wzvideo?type=video/force-download"},
        {"file_without_type", "small.wzvideo?type=none"},
        {"file_typed_application_json", "small.wzvideo?type=application/json"},
        {"file_without_length", "small.wzvideo?length=none"},
        {"file_with_status_500", "small.wzvideo?status=500"},
        {"html_500", "small.wzvideo?error=html500"},
        {"html_busy", "small.wzvideo?error=html"},
        {"json_code", "small.wzvideo?error=json"},
        {"plain_refusal", "small.wzvideo?error=text"},
        {"error_line", "small.wzvideo?error=errorline"},
        {"not_found", "missing.wzvideo"},
    };
    // Both targets read a download answer, so the same bytes are stored for each, headers
    // included.
    for (const auto &[name, target] : answers) {
        const QByteArray answer = raw_answer(sim, "/wzdownload/" + QByteArray(target));
        seed("fuzz_transfer_answer", QLatin1String(name), answer);
        seed("fuzz_download_item_reply", QLatin1String(name), answer);
    }
    // The rest of the function calls static builders and needs no running server.
    sim.stop();

    // The crash-report endpoint's answers: the first byte says whether a dump
    // was sent (1) or only the log (0).
    const QByteArray crash(1, '\1');
    const QByteArray log(1, '\0');
    // Two answer layouts and one page that is not JSON. Form A takes a status and a list of file
    // names, form B two pairs of status and code, where -1 goes with OK or an empty status. The
    // leading byte is part of the seed, not of the answer.
    const std::pair<const char *, QByteArray> crashAnswers[] = {
        {"a_ok", crash + SimCrashEndpoint::formA(QStringLiteral("OK"), {})},
        {"a_ok_log_report", log + SimCrashEndpoint::formA(QStringLiteral("ok"), {})},
        {"a_ko_dump_listed", crash + SimCrashEndpoint::formA(QStringLiteral("KO"), {QStringLiteral("abc.dmp")})},
        {"a_error_both_listed",
         crash + SimCrashEndpoint::formA(QStringLiteral("ERROR"), {QStringLiteral("A.DMP"), QStringLiteral("WZLOGFILE.LOG")})},
        {"a_ok_log_only", crash + SimCrashEndpoint::formA(QStringLiteral("OK"), {QStringLiteral("wzlogfile.log")})},
        {"b_ok", crash + SimCrashEndpoint::formB(QStringLiteral("OK"), -1, QStringLiteral("OK"), -1)},
        {"b_error_code_4", crash + SimCrashEndpoint::formB(QStringLiteral("ERROR"), 4, QStringLiteral("ERROR"), 4)},
        {"b_error_code_3", crash + SimCrashEndpoint::formB(QStringLiteral("ERROR"), 3, QStringLiteral("OK"), -1)},
        {"b_log_only", log + SimCrashEndpoint::formB(QString(), -1, QStringLiteral("OK"), -1)},
        {"not_json", crash + QByteArray("<html><body>502 Bad Gateway</body></html>\n")},
    };
    for (const auto &[name, bytes] : crashAnswers)
        seed("fuzz_crash_report_answer", QLatin1String(name), bytes);
}
// What a destination answers to the transmission check and to uploads, as the
// simulated recorder builds them, and answers it never gives.
void transmit_seeds()
{
    using Answer = SimServerCheck::Answer;
    // The first rows come from the simulated recorder's builders. The later ones vary one thing
    // each: a number where a text is usual, the lower-case key, an HTML page, JSON cut short, an
    // array around the object. In code_after_nul the NUL is added as a character so that the
    // second object stays in the seed; the two objects give opposite codes, so it matters which
    // one a reader takes.
    const std::pair<const char *, QByteArray> answers[] = {
        {"api_ok", Answer::success().body()},
        {"api_vpn", Answer::vpn(QStringLiteral("d.example")).body()},
        {"api_failure", Answer::failure().body()},
        {"api_denied", Answer::denied().body()},
        {"api_installation", Answer::installation().body()},
        {"api_zero_byte", Answer::zeroByte().body()},
        {"code_ok", SimResponse::json({{"WZRETURN_CODE", "OK"}}).body},
        {"code_unknown_key", SimResponse::json({{"WZRETURN_CODE", "ERR_UNKNOWN_TRANSMIT_CODE"}}).body},
        {"code_corrupted", SimResponse::json({{"WZRETURN_CODE", "ERR_FRAME_CORRUPTED"}}).body},
        {"code_number", SimResponse::json({{"WZRETURN_CODE", 0}}).body},
        {"data_import_ok", SimResponse::json({{"wzreturncode", "OK"}}).body},
        {"data_import_refused",
         SimResponse::json({{"wzreturncode", "ERROR"}, {"wzerrcode", "ERR_FRAME_CORRUPTED"}}).body},
        {"html_502", "<html><body><h1>502 Bad Gateway</h1></body></html>\n"},
        {"json_cut", R"({"WZRETURN_CODE":"O)"},
        {"json_array", R"(["OK",{"WZRETURN_CODE":"OK"}])"},
        {"code_after_nul", QByteArray(R"({"WZRETURN_CODE":"ERR"})") + '\0' + R"({"WZRETURN_CODE":"OK"})"},
    };
    for (const auto &[name, bytes] : answers)
        seed("fuzz_transmit_answer", QLatin1String(name), bytes);
}

// Transmission journals as the transcode tab leaves them, written through the
// journal itself (HOME is a scratch folder).
void journal_seeds()
{
    // The three snapshots are successive states of one journal, so the calls below depend on their
    // order: each seed also holds what the earlier steps left behind.
    const QString dir = WZ_Transcode_log::transmission_dir();
    QDir().mkpath(dir);
    // The target's surroundings put the transmission folder under /home/op.
    auto snapshot = [](const char *name) {
        // Reads the journal as it stands at this moment and swaps the scratch home for a fixed
        // one, so that the paths in the seed do not change from run to run.
        QByteArray bytes = read(WZ_Transcode_log::journal_path());
        bytes.replace(QFile::encodeName(QDir::homePath()), "/home/op");
        seed("fuzz_transmission_journal", QLatin1String(name), bytes);
    };
    const QString video = QStringLiteral("/srv/videos/hall.mp4");
    // The file names below are appended directly, so this relies on the folder ending with a
    // slash.
    const QString folder = WZ_Transcode_log::destination_dir(QStringLiteral("rec.example"), QStringLiteral("8443"),
                                                             QStringLiteral("K7Q2X9ZP"));
    const QString minute1 = folder + QStringLiteral("1_20240315_142600.wzvideo");
    const QString minute2 = folder + QStringLiteral("1_20240315_142700.wzvideo");
    // A video being transcoded, two minute files made, one taken whole.
    WZ_Transcode_log::json_add_video_file(video, QString(), QStringLiteral("rec.example"), QStringLiteral("8443"),
                                          QStringLiteral("K7Q2X9ZP"), QStringLiteral("2024-03-15 14:26:00"));
    WZ_Transcode_log::json_set_video_transcoding(video, 1);
    WZ_Transcode_log::json_set_video_quality(video, QStringLiteral("Moyenne"));
    // The destination was given when the video was added; the minute files are added under the
    // same video with those fields left empty.
    WZ_Transcode_log::json_add_video_file(video, minute1, {}, {}, {}, {});
    WZ_Transcode_log::json_add_video_file(video, minute2, {}, {}, {}, {});
    // The two minutes end up in different states: the first is marked sent, the second has an
    // accepted minute. That value is the time in its file name without the seconds:
    // 20240315_142700 becomes 202403151427.
    WZ_Transcode_log::json_mark_file_sent(video, minute1);
    WZ_Transcode_log::json_set_accepted_minute(video, minute2, QStringLiteral("202403151427"));
    snapshot("video_transcoding.json");
    // Its transcode ended; a picture on its way and a recording queued.
    WZ_Transcode_log::json_set_video_transcoding(video, 0);
    // The picture lies in the transmission folder, so its path is rewritten in the snapshot; the
    // video and the recording lie outside the home folder and keep theirs.
    const QString picture = dir + QStringLiteral("cam1_20240515_143000.jpg");
    WZ_Transcode_log::json_add_video_file(picture, QStringLiteral("cam1_20240515_143000.jpg"),
                                          QStringLiteral("rec.example"), QStringLiteral("8443"),
                                          QStringLiteral("K7Q2X9ZP"), QStringLiteral("20240515143000000"));
    WZ_Transcode_log::json_set_video_transcoding(picture, 0);
    // For the picture, the journal key and the file to send are the same path, so it is passed
    // twice.
    WZ_Transcode_log::json_set_in_flight(picture, picture, QStringLiteral("9f2c4e"));
    // Here the key is the path without its extension, while the file added under it ends in
    // .wzvideo; the two differ, unlike the picture's.
    const QString recording = QStringLiteral("/media/usb/2024-03-15/1_20240315_120000");
    WZ_Transcode_log::json_add_video_file(recording, recording + QStringLiteral(".wzvideo"),
                                          QStringLiteral("10.0.0.5"), QStringLiteral("443"), QStringLiteral("B4D"),
                                          {});
    WZ_Transcode_log::json_set_video_transcoding(recording, 0);
    snapshot("uploads_waiting.json");
    // The picture gone, the recording's upload done: only the video's file left.
    WZ_Transcode_log::json_remove_video_file(picture, picture);
    // Removes by file name alone, without naming the entry that holds it, where the calls around
    // it give both.
    WZ_Transcode_log::json_remove_file_from_all(recording + QStringLiteral(".wzvideo"));
    WZ_Transcode_log::json_remove_video_file(video, minute1);
    snapshot("one_file_left.json");
    // These two are written by hand: valid JSON that is not an object, and an object cut off in
    // the middle.
    seed("fuzz_transmission_journal", QStringLiteral("array.json"), "[]");
    seed("fuzz_transmission_journal", QStringLiteral("not_json.json"), "{\"/v/a.mp4\": {\"is_transcoding\": 1,");
}
} // namespace

// Runs the makers one after another; the first failed seed ends the program. A wrong argument
// count returns 2 before anything is written.
int main(int argc, char **argv)
{
    // Must exist before the makers run, since they use Qt's sockets and processes.
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds CORPUS_DIR\n");
        return 2;
    }
    g_corpus = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir home;
    // QDir::homePath() follows HOME, so this has to come before journal_seeds; without it the
    // journal would be written in the real home folder of whoever runs the tool.
    qputenv("HOME", QFile::encodeName(home.path()));
    // Shared by the makers, each in subfolders with names of their own; it is deleted when main
    // returns, after the seeds have been copied out.
    QTemporaryDir work;
    store_seeds(work.path());
    player_seeds(work.path());
    archive_seeds(work.path());
    settings_seeds(work.path());
    text_seeds();
    answer_seeds();
    transmit_seeds();
    journal_seeds();
    std::printf("%d seeds written under %s\n", g_written, qPrintable(g_corpus));
    return 0;
}

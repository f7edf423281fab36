#include "platform/resources/ResourceTable.h"

#include <charconv>
#include <cstdio>
#include <mutex>
#include <unordered_map>
#include <utility>

#include <QImageReader>
#include <QPixmap>
#include <QResource>
#include <QSize>
#include <QString>

#include "platform/log/Log.h"
#include "platform/resources/PngImage.h"

namespace ovp {
namespace {

std::mutex g_handlerLock;
ResourceTable::MissingHandler g_handler;

const char* KindName(ResourceKind kind)
{
    switch (kind) {
    case ResourceKind::Bitmap:
        return "bitmap";
    case ResourceKind::String:
        return "string";
    case ResourceKind::Menu:
        return "menu";
    }
    return "resource";
}

// A resource file's bytes: where they lie in the program (not copied), or unpacked when the
// resource compiler packed them. Empty for a path that is no resource file.
QByteArray ResourceFile(const QString& path)
{
    const QResource resource(path);
    if (!resource.isValid() || !resource.data())
        return {};
    if (resource.compressionAlgorithm() == QResource::NoCompression)
        return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size()));
    return resource.uncompressedData();
}

// The bitmap of a resource file. A PNG is decoded from the resource's bytes where they lie
// (DecodePng): a QImageReader, even one told the format, first lists every image-format plugin
// in case one of them overrides the built-in reader. Any other file, and the PNG forms DecodePng
// leaves to Qt, are read by the built-in reader their suffix names; one left to find the format
// itself asks every plugin whether it knows the data, which loads each plugin (and its codec
// library) into the process. A file whose suffix does not fit its data is still read by the
// reader that guesses. `file` holds the file's bytes when they were found before (empty: looked
// up here).
QImage ReadBitmap(const QString& path, QByteArray file = {})
{
    if (file.isEmpty())
        file = ResourceFile(path);
    const auto* data = reinterpret_cast<const uchar*>(file.constData());
    if (QImage image = DecodePng(data, std::size_t(file.size())); !image.isNull())
        return image;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) {
        QImageReader reader(path, path.mid(dot + 1).toLatin1().toLower());
        reader.setAutoDetectImageFormat(false);
        if (QImage image = reader.read(); !image.isNull())
            return image;
    }
    return QImageReader(path).read();
}

}  // namespace

// Images, not pixmaps: any thread may ask a table for a bitmap, and a QImage may be shared
// between threads; each call makes its own pixmap of it.
struct ResourceTable::BitmapCache {
    std::mutex lock;
    std::unordered_map<int, QImage> images;
    // The files whose size was read from their header, until their bitmap is decoded: a button
    // sizes itself to its face when made and draws it later.
    std::unordered_map<int, QByteArray> files;
};

ResourceTable::ResourceTable(std::string module, std::initializer_list<ResourceEntry> entries)
    : module_(std::move(module)), entries_(entries), bitmaps_(std::make_shared<BitmapCache>())
{}

void ResourceTable::SetMissingHandler(MissingHandler handler)
{
    std::lock_guard lock(g_handlerLock);
    g_handler = std::move(handler);
}

const ResourceEntry* ResourceTable::Find(ResourceKind kind, int id) const
{
    for (const auto& e : entries_)
        if (e.id == id && e.kind == kind)
            return &e;
    return nullptr;
}

bool ResourceTable::Has(ResourceKind kind, int id) const
{
    return Find(kind, id) != nullptr;
}

void ResourceTable::ReportMissing(ResourceKind kind, int id, std::string_view why) const
{
    const std::string what =
        module_ + ": " + KindName(kind) + " resource " + std::to_string(id) + " " + std::string(why);
    MissingHandler handler;
    {
        std::lock_guard lock(g_handlerLock);
        handler = g_handler;
    }
    if (handler)
        handler(what);
    else
        log::kPlatform.warn("%s", what.c_str());
}

QString ResourceTable::BitmapPath(const ResourceEntry& e) const
{
    return QStringLiteral(":/") + QString::fromStdString(module_) + QLatin1Char('/') +
           QString::fromUtf8(e.value.data(), static_cast<qsizetype>(e.value.size()));
}

QPixmap ResourceTable::Bitmap(int id) const
{
    const auto* e = Find(ResourceKind::Bitmap, id);
    if (!e) {
        ReportMissing(ResourceKind::Bitmap, id, "is not in the table");
        return {};
    }
    QImage image;
    {
        std::lock_guard lock(bitmaps_->lock);
        if (const auto it = bitmaps_->images.find(id); it != bitmaps_->images.end())
            image = it->second;
    }
    if (image.isNull()) {
        QByteArray file;
        {
            std::lock_guard lock(bitmaps_->lock);
            if (const auto it = bitmaps_->files.find(id); it != bitmaps_->files.end()) {
                file = std::move(it->second);
                bitmaps_->files.erase(it);
            }
        }
        const QString path = BitmapPath(*e);
        image = ReadBitmap(path, std::move(file));
        if (image.isNull()) {
            ReportMissing(ResourceKind::Bitmap, id, "cannot be read from " + path.toStdString());
            return {};
        }
        std::lock_guard lock(bitmaps_->lock);
        bitmaps_->images.emplace(id, image);
    }
    return QPixmap::fromImage(image);
}

QSize ResourceTable::BitmapSize(int id) const
{
    const auto* e = Find(ResourceKind::Bitmap, id);
    if (!e) {
        ReportMissing(ResourceKind::Bitmap, id, "is not in the table");
        return {};
    }
    {
        std::lock_guard lock(bitmaps_->lock);
        if (const auto it = bitmaps_->images.find(id); it != bitmaps_->images.end())
            return it->second.size();
    }
    QByteArray file = ResourceFile(BitmapPath(*e));
    const QSize header = PngSize(reinterpret_cast<const uchar*>(file.constData()), std::size_t(file.size()));
    if (header.isEmpty())
        return Bitmap(id).size();
    std::lock_guard lock(bitmaps_->lock);
    bitmaps_->files.emplace(id, std::move(file));
    return header;
}

std::size_t ResourceTable::DecodedBitmaps() const
{
    std::lock_guard lock(bitmaps_->lock);
    return bitmaps_->images.size();
}

std::string ResourceTable::String(int id) const
{
    const auto* e = Find(ResourceKind::String, id);
    if (!e) {
        ReportMissing(ResourceKind::String, id, "is not in the table");
        return {};
    }
    return std::string(e->value);
}

bool ResourceTable::ParseMenu(std::string_view value, std::vector<ResourceMenuItem>& items)
{
    while (!value.empty()) {
        const auto eol = value.find('\n');
        std::string_view line = value.substr(0, eol);
        value = eol == std::string_view::npos ? std::string_view{} : value.substr(eol + 1);
        if (line == "-") {
            items.push_back({});
            continue;
        }
        int command = 0;
        const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), command);
        if (ec != std::errc{} || command <= 0 || end == line.data() + line.size() || *end != ' ')
            return false;
        items.push_back({command, std::string(end + 1, line.data() + line.size())});
    }
    return true;
}

std::vector<ResourceMenuItem> ResourceTable::Menu(int id) const
{
    const auto* e = Find(ResourceKind::Menu, id);
    if (!e) {
        ReportMissing(ResourceKind::Menu, id, "is not in the table");
        return {};
    }
    std::vector<ResourceMenuItem> items;
    if (!ParseMenu(e->value, items)) {
        ReportMissing(ResourceKind::Menu, id, "has a line that is not \"<command> <text>\" or \"-\"");
        return {};
    }
    return items;
}

std::vector<std::string> ResourceTable::CheckAll() const
{
    std::vector<std::string> bad;
    for (const auto& e : entries_) {
        if (e.kind == ResourceKind::Bitmap) {
            const QString path = BitmapPath(e);
            if (ReadBitmap(path).isNull())
                bad.push_back(module_ + ": bitmap " + std::to_string(e.id) + " (" + path.toStdString() + ")");
        } else if (e.kind == ResourceKind::Menu) {
            std::vector<ResourceMenuItem> items;
            if (!ParseMenu(e.value, items))
                bad.push_back(module_ + ": menu " + std::to_string(e.id));
        }
    }
    return bad;
}

}  // namespace ovp

#pragma once
// The bitmaps, menus and string texts that a module loads by resource id, as the system's code
// does. Each module keeps one table: bitmaps are image files drawn by us and compiled into the
// module as Qt resources (":/<module>/..."), texts and menus are written in the table itself.
// Every lookup goes through the table; an id it lacks is reported through the missing-resource
// handler (a log line in the programs, a failed test under the test main) and gives an empty
// result, never a crash. Tables are immutable after construction: any thread may read them.
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Declared only: a caller that draws a bitmap includes <QPixmap> itself.
class QPixmap;
class QSize;
class QString;

namespace ovp {

enum class ResourceKind { Bitmap, String, Menu };

struct ResourceEntry {
    int id;
    ResourceKind kind;
    // Bitmap: the file under the module's resource prefix. String: the UTF-8 text. Menu: one
    // item a line, "<command id> <text>", or "-" for a separator.
    std::string_view value;
};

struct ResourceMenuItem {
    int command = 0;  // 0 for a separator
    std::string text;
};

class ResourceTable {
public:
    // `module` names the table in reports and is the Qt resource prefix of its bitmaps.
    ResourceTable(std::string module, std::initializer_list<ResourceEntry> entries);

    QPixmap Bitmap(int id) const;
    // The bitmap's size, read from its file's header when it was not decoded yet (a window that
    // sizes itself to a bitmap it draws later); a missing id is reported as by Bitmap, an
    // unreadable file when it is drawn.
    QSize BitmapSize(int id) const;
    // How many of the table's bitmaps were decoded (and are kept) so far.
    std::size_t DecodedBitmaps() const;
    std::string String(int id) const;
    std::vector<ResourceMenuItem> Menu(int id) const;
    bool Has(ResourceKind kind, int id) const;
    const std::string& module() const { return module_; }

    // Every bitmap of the table loads and every menu line reads: the list of what does not.
    std::vector<std::string> CheckAll() const;

    // Who hears of a missing id or an unreadable bitmap: by default a line on stderr.
    using MissingHandler = std::function<void(const std::string& what)>;
    static void SetMissingHandler(MissingHandler handler);

private:
    const ResourceEntry* Find(ResourceKind kind, int id) const;
    void ReportMissing(ResourceKind kind, int id, std::string_view why) const;
    QString BitmapPath(const ResourceEntry& e) const;
    static bool ParseMenu(std::string_view value, std::vector<ResourceMenuItem>& items);

    std::string module_;
    std::vector<ResourceEntry> entries_;
    // The bitmaps read so far, by id: a window made many times (a button face, a tile's marks)
    // takes its bitmap from here instead of decoding the file again.
    struct BitmapCache;
    std::shared_ptr<BitmapCache> bitmaps_;
};

}  // namespace ovp

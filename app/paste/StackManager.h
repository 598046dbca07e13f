#pragma once
// StackManager: the paste stack, a first-in first-out list of clip ids that the user lines up in
// the palette and pastes one after the other with Ctrl+Super+V. The list is kept in the defaults
// store under "pasteStackIds" (decimal strings), written on every change, so it survives
// restarts.
//
// Identity type with one instance, built over its collaborators and installed by the composition
// root (AppServices); main thread only. itemIdsChanged() is emitted after every
// change of the list.

#include <QObject>

#include <cstdint>
#include <vector>

namespace base {
class DefaultsStore;
}
namespace core {
class ClipStore;
}

namespace app {

class PasteService;

class StackManager : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kDefaultsKey = "pasteStackIds";

    // Loads the stored list; loading writes nothing back.
    StackManager(base::DefaultsStore& defaults, core::ClipStore& store, PasteService& paste);

    // The installed instance; asking before installation (a stack paste at start-up) ends the
    // process with a message naming the service instead of reaching an unbuilt paste service.
    static StackManager& shared();
    // nullptr uninstalls (tests). The caller keeps ownership.
    static void install(StackManager* stack);

    const std::vector<int64_t>& itemIds() const { return itemIds_; }
    bool contains(int64_t id) const;
    // Appends `id` unless it is already stacked, and says how many are stacked now.
    void add(int64_t id);
    // Removes every occurrence of `id`.
    void remove(int64_t id);
    // Pastes the oldest live clip and takes it off the stack; stale ids (clips gone or deleted)
    // are dropped on the way.
    void pasteNext();

signals:
    void itemIdsChanged();

private:
    void save();

    base::DefaultsStore& defaults_;
    core::ClipStore& store_;
    PasteService& paste_;
    std::vector<int64_t> itemIds_;
};

}  // namespace app

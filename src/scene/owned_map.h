// Maps that own their values by raw pointer (the wall infos of scene data,
// the walls of a scene): entering under a key frees what the key held, and
// copies are made whole before they replace anything.
#pragma once

#include <map>
#include <memory>

namespace qmdl {

template <class K, class T>
void deleteOwnedValues(std::map<K, T*>& map) noexcept {
    for (auto& entry : map) delete entry.second;
    map.clear();
}

// Takes value; what the key held before is deleted (unless it is value).
template <class K, class T>
void setOwnedValue(std::map<K, T*>& map, const K& key, T* value) {
    std::unique_ptr<T> owned(value);
    auto [it, inserted] = map.try_emplace(key, value);
    owned.release();
    if (inserted || it->second == value) return;
    delete it->second;
    it->second = value;
}

// A map of copies, each made by copy(const T&) -> T*; when one fails, the
// copies made so far are freed and the failure passes on.
template <class K, class T, class Copy>
std::map<K, T*> copyOwnedValues(const std::map<K, T*>& from, Copy copy) {
    std::map<K, T*> to;
    try {
        for (const auto& [key, value] : from) {
            std::unique_ptr<T> made(copy(*value));
            to.emplace(key, made.get());
            made.release();
        }
    } catch (...) {
        deleteOwnedValues(to);
        throw;
    }
    return to;
}

}  // namespace qmdl

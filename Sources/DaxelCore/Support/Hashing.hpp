#pragma once
// Hashing of records: one combine step and a generic `hashOf` that knows optionals, containers,
// variants, pairs and doubles (-0 and 0 hash alike), so record hashes agree with `==`.

#include <cmath>
#include <concepts>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "DaxelCore/Support/Preprocessor.hpp"

namespace daxel {

template <class T>
size_t hashOf(const T& value);

inline void hashCombineRaw(size_t& seed, size_t h) noexcept {
    seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <class T>
void hashCombine(size_t& seed, const T& value) {
    hashCombineRaw(seed, hashOf(value));
}

namespace detail {
template <class T, class = void>
struct HasStdHash : std::false_type {};
template <class T>
struct HasStdHash<T, std::void_t<decltype(std::hash<T>{}(std::declval<const T&>()))>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVariant : std::false_type {};
template <class... Ts>
struct IsVariant<std::variant<Ts...>> : std::true_type {};
template <class T>
struct IsPair : std::false_type {};
template <class A, class B>
struct IsPair<std::pair<A, B>> : std::true_type {};
template <class T>
struct IsUnorderedContainer : std::false_type {};
template <class... A>
struct IsUnorderedContainer<std::unordered_set<A...>> : std::true_type {};
template <class... A>
struct IsUnorderedContainer<std::unordered_map<A...>> : std::true_type {};

template <class T, class = void>
struct IsRange : std::false_type {};
template <class T>
struct IsRange<T, std::void_t<decltype(std::begin(std::declval<const T&>())),
                              decltype(std::end(std::declval<const T&>()))>> : std::true_type {};
}  // namespace detail

template <class T>
size_t hashOf(const T& value) {
    if constexpr (std::is_floating_point_v<T>) {
        if (value == 0) return std::hash<T>{}(T(0));
        if (std::isnan(value)) return 0x7ff8;
        return std::hash<T>{}(value);
    } else if constexpr (std::is_enum_v<T>) {
        return std::hash<std::underlying_type_t<T>>{}(static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (detail::IsOptional<T>::value) {
        return value ? hashOf(*value) + 1 : 0;
    } else if constexpr (detail::IsVariant<T>::value) {
        size_t h = value.index();
        std::visit([&](const auto& alt) { hashCombine(h, alt); }, value);
        return h;
    } else if constexpr (detail::IsPair<T>::value) {
        size_t h = hashOf(value.first);
        hashCombine(h, value.second);
        return h;
    } else if constexpr (detail::HasStdHash<T>::value) {
        return std::hash<T>{}(value);
    } else if constexpr (detail::IsUnorderedContainer<T>::value) {
        // Order-independent: equal sets hash alike whatever their iteration order.
        size_t h = value.size();
        for (const auto& e : value) h += hashOf(e) * 0x9e3779b97f4a7c15ULL;
        return h;
    } else if constexpr (detail::IsRange<T>::value) {
        size_t h = 0;
        for (const auto& e : value) hashCombine(h, e);
        return h;
    } else {
        static_assert(sizeof(T) == 0, "no hash for this type: give it a std::hash specialisation");
    }
}

/// Hash of several values in order.
template <class... Ts>
size_t hashAll(const Ts&... values) {
    size_t h = 0;
    (hashCombine(h, values), ...);
    return h;
}

}  // namespace daxel

#define DAXEL_HASH_FIELD(m) ::daxel::hashCombine(h, v.m);

/// hashValue(Type) over the named members (std::hash<Type> follows from it).
#define DAXEL_HASHABLE(Type, ...)                       \
    template <std::same_as<Type> Self_>                 \
    size_t hashValue(const Self_& v) {                  \
        (void)v;                                        \
        size_t h = 0x51ed;                              \
        DAXEL_PP_FOR_EACH(DAXEL_HASH_FIELD, __VA_ARGS__) \
        return h;                                       \
    }

// std::hash for every type that has a `hashValue` found by argument-dependent lookup.
namespace daxel {
template <class T>
concept HasHashValue = requires(const T& v) {
    { hashValue(v) } -> std::convertible_to<size_t>;
};
}  // namespace daxel
template <daxel::HasHashValue T>
struct std::hash<T> {
    size_t operator()(const T& v) const noexcept { return hashValue(v); }
};

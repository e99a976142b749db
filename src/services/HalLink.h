#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

/// One HAL link relation: its name as written in "_links" (the service root is "/") and whether
/// URLs reached through it may be kept in the link cache. A relation made from a bare string is
/// never cacheable.
struct HalRel {
    std::string name;
    bool cacheable = false;

    HalRel() = default;
    HalRel(std::string relName, bool isCacheable = false)
        : name(std::move(relName)), cacheable(isCacheable) {}
    HalRel(const char* relName) : name(relName) {}
};

/// Relations followed from the service root; by convention the first is `hal::rel::root`.
using HalPath = std::vector<HalRel>;

namespace hal {
namespace rel {
inline const HalRel root{"/", true};
inline const HalRel documents{"documents", true};
inline const HalRel accessMgmt{"accessMgmt", true};
inline const HalRel myuser{"myuser", true};
inline const HalRel users{"users", true};
inline const HalRel advs{"advs", true};
inline const HalRel agb{"agb", true};
inline const HalRel validAgb{"validAgb", true};
inline const HalRel valid{"valid", true};
inline const HalRel addresses{"addresses", true};
inline const HalRel credentials{"credentials", true};
inline const HalRel cancellation{"cancellation", true};
inline const HalRel quota{"quota", true};
inline const HalRel voucher{"voucher", true};
inline const HalRel llms{"llms", true};
inline const HalRel i18n{"i18n", true};
inline const HalRel models{"models", true};
inline const HalRel config{"config", true};
inline const HalRel validatePassword{"validatePassword", true};
inline const HalRel dialogs{"dialogs", true};
inline const HalRel aiQueryWebSocket{"aiQueryWebSocket", true};
inline const HalRel aiDialogsWebSocket{"aiDialogWebSocket", true};
inline const HalRel aiDialogStatus{"aidialogStatus", true};
inline const HalRel aiQueryStatus{"aiqueryStatus", true};
inline const HalRel jobs{"jobs", true};
inline const HalRel messages{"messages", true};
inline const HalRel defaultOpts{"defaultOpts", true};
inline const HalRel bookings{"bookings", true};
inline const HalRel self{"self", false};
inline const HalRel securityCode{"securityCode", false};
} // namespace rel

namespace path {
HalPath myuser();
HalPath myuserAddresses();
HalPath myuserCredentials();
HalPath myuserCancellation();
HalPath quota();
} // namespace path
} // namespace hal

/// URLs of HAL positions already visited, shared by several clients so that they can skip the
/// walk from the root. Keys are the relation names of a path joined by 0x1F. No size limit and
/// no expiry: a stale URL shows itself by answering 404. Every operation holds one mutex.
class HalLinkCache {
public:
    static std::string keyOf(const HalPath& path);
    /// True when every relation is cacheable (also for an empty path).
    static bool allSegmentsCacheable(const HalPath& path);

    /// Stores the URL of a path; nothing for an empty path or URL or a non-cacheable relation.
    void remember(const HalPath& path, const std::string& url);
    std::optional<std::string> resolve(const HalPath& path) const;
    /// Removes the path and every longer path through it.
    void invalidate(const HalPath& path);
    void clear();
    std::size_t size() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> entries_;
};

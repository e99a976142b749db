#include "uihooks/TermsConfirmation.h"

#include "uihooks/UiHook.h"

namespace {

// Without the account dialogs nobody can accept the terms: the request stays refused.
class NoTermsConfirmation final : public TermsConfirmation {
public:
    int confirmAGBFromError(const KaRestError&, bool, bool, bool) override { return FAILED; }
};

using TermsConfirmationHook = UiHook<TermsConfirmation, NoTermsConfirmation>;

} // namespace

TermsConfirmation& TermsConfirmation::get() {
    return TermsConfirmationHook::get();
}

TermsConfirmation* TermsConfirmation::install(TermsConfirmation* impl) {
    return TermsConfirmationHook::install(impl);
}

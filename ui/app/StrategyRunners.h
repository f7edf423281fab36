#pragma once
// The runners of the three strategy popups (a holding's sell strategy, automatic trading,
// close-price trading): each runs its popup modally on the caller's packet with what the popup
// reads of the program (settings, estimated assets, the main view's quote, the server date).
// GUI thread, at the application's construction.
namespace ovui {

class COV2App;

void InstallStrategyRunners(COV2App& app);

}  // namespace ovui

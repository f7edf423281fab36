#pragma once
// The replay player in the program. Its host is the program: the data hub's trading date, trading
// days, stock master, name-ordered and recent stocks (the pickers), the relay clock's hour and the
// market status; the main view's relay sender for the stock-information and chart requests; the
// decoder; and the replay-data server's address, the setting ReplayUrl in [web] of ovtrader.ini,
// else the service's ServiceUrl there, else http://127.0.0.1:8080 (only the scheme, host and port
// are used: the page's path is fixed). GUI thread.
//
// To open the player: `NewPlayFrame(app, view)` makes the frame "역상플레이" (hidden; it owns its
// host, frees itself when closed and is freed with the view at the latest); register it with
// `view.Windows().SetReplayPlayer(frame->handle())`, show it and send it UM_SELECT_STOCK
// (`training::replaymsg::SelectStock`) with a stock's master packet. On close it posts
// UM_PLAYER_CLOSED to the view.
#include <memory>

#include <QString>

namespace ovui {

class COV2App;
class CChildView;

namespace training {
class CPlayFrame;
class PlayerHost;
}  // namespace training

// A data server's origin, "http://host:port": the setting `key` in [web] of ovtrader.ini, else the
// service's ServiceUrl there, else http://127.0.0.1:8080.
QString WebServerOrigin(COV2App& app, const char* key);
// The replay-data server's origin (ReplayUrl).
QString ReplayServer(COV2App& app);

std::unique_ptr<training::PlayerHost> MakePlayerHost(COV2App& app, CChildView& view);

training::CPlayFrame* NewPlayFrame(COV2App& app, CChildView& view);

}  // namespace ovui

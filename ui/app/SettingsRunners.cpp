#include "ui/app/SettingsRunners.h"

#include <array>
#include <string_view>
#include <utility>

#include "common/config/ConfigFile.h"
#include "common/config/PlatformConfigSecrets.h"
#include "common/packet/PacketTags.h"
#include "platform/shell/MessageBoxCodes.h"
#include "platform/text/Codepage.h"
#include "ui/app/COV2App.h"
#include "ui/core/link/CEngineLink.h"
#include "ui/core/slots/WindowSeams.h"
#include "ui/popups/CPopConfig.h"

namespace ovui {
namespace {

// The passwords the dialog edits; the engine's restart copies are the engine's own business.
constexpr std::array<std::string_view, 3> kPasswords = {"OVE_PWD", "OVE_CERT", "ACCTPWD"};
constexpr std::u16string_view kAbsent = u"\x01";

void ShowSavedPasswords(ov::Packet& settings, ov::ConfigSecrets& secrets)
{
    if (!secrets.Available())
        return;
    for (auto key : kPasswords)
        if (auto v = secrets.Lookup(key))
            settings.SetFreeTag(key, ovp::Cp949ToUtf16(*v));
}

void ForgetPasswords(ov::Packet& settings)
{
    for (auto key : kPasswords)
        settings.RemoveTag(key);
}

// A password in the packet is kept in the store, one the packet no longer has (or has emptied) is
// removed from it. False when a password could not be kept: an empty edit is nothing to keep.
bool KeepPasswords(const ov::Packet& settings, ov::ConfigSecrets& secrets)
{
    const bool available = secrets.Available();
    bool kept = true;
    for (auto key : kPasswords) {
        const std::u16string value = settings.GetTag(key, kAbsent);
        if (value == kAbsent || value.empty()) {
            if (available)
                secrets.Remove(key);
        } else if (!available || !secrets.Store(key, ov::ConfigFile::PlainSecret(ovp::Utf16ToCp949(value)))) {
            kept = false;
        }
    }
    return kept;
}

}  // namespace

void InstallSettingsRunners(COV2App& app)
{
    app.Seams().SetRunner(PopupKind::Settings, [&app](ov::Packet& settings, QWidget* parent) {
        ov::PlatformConfigSecrets store(app.memberSeq);
        ShowSavedPasswords(settings, store);
        bool toldNotKept = false;
        CPopConfig popup([&](ov::Packet& applied) {
            if (!KeepPasswords(applied, store) && !std::exchange(toldNotKept, true))
                AppMessageBox(u"비밀번호 보관소를 사용할 수 없어 비밀번호를 저장하지 못했습니다.\n다음 접속 때 다시 "
                              u"입력해 주세요.",
                              ovp::MB_OK | ovp::MB_ICONEXCLAMATION);
            // The engine reads the file again only when it holds what was applied.
            if (!app.SaveConfig())
                return;
            ov::Packet load(ov::kind::kSettings);
            load.AddTag(ov::tag::CMD, u"LOAD");
            app.Link().SendPacket(load);
            app.Trace("settings applied");
        });
        const int result = popup.DoModalPacket(settings, parent, false);
        ForgetPasswords(settings);
        return result;
    });
}

}  // namespace ovui

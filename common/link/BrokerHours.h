#pragma once
// The broker's night maintenance, in its own (Korea's) hours: from 03:00 until 08:00 its servers
// take no orders and drop their sessions. The user interface waits that long before starting a
// lost engine again; the demo service's notice names the same window.
namespace ov::link {

inline constexpr int kBrokerMaintenanceFromHour = 3;
inline constexpr int kBrokerMaintenanceUntilHour = 8;  // the first hour past it

}  // namespace ov::link

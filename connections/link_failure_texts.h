#pragma once
// Why the tracker's port or the configuration server was not reached, in the words the windows
// and the CLI both show (Russian, UTF-8). Each text is written here once; the platform parts only
// pick which one a system error means.
#include <string>

namespace zentrel::link_text {

// Why a port did not open.
inline constexpr char kNoSuchDevice[] = "устройство не найдено";
inline constexpr char kNoPermission[] = "нет прав на порт";
inline constexpr char kPortBusy[] = "порт занят";
inline constexpr char kBadPortName[] = "недопустимое имя порта";
inline constexpr char kNotSerialPort[] = "это не последовательный порт";
// What to do about it.
inline constexpr char kCheckCable[] = "трекер отключён? Проверьте кабель";
inline constexpr char kJoinDialout[] = "установите правило udev или вступите в группу dialout";
inline constexpr char kSeeGuide[] = "см. руководство, раздел «Порт трекера не открывается»";

// "Не удалось открыть PATH: REASON — FIX". With no path (USB mode and no tracker's port found)
// the plain words that the tracker is not plugged in.
std::string OpenFailureText(const std::string& path, const std::string& reason, const std::string& fix);
// A system error without words of our own: "ошибка N".
std::string ErrorNumberText(unsigned long error);

// The configuration server: the line under the status is this prefix and the failure.
std::string ServerNotReachedText(const std::string& failure);
// The server's own endings, worded like the socket's failures ("подключение: ...").
inline constexpr char kLoginClosed[] = "вход: сервер закрыл соединение — неверный ID или пароль трекера?";
inline constexpr char kRelayEnded[] = "связь: сервер её прервал ($DISCONNECTED)";
// A socket failure: the operation in words, then the system's words ("подключение: Connection
// refused"). Operations without words of their own keep their call's name.
std::string SocketFailureText(const std::string& operation, const std::string& systemWords);

}  // namespace zentrel::link_text

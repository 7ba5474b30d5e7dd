#pragma once
// Why the tracker's port or the configuration server was not reached, in the words the windows
// and the CLI both show (Russian, UTF-8). Each text is written here once; the platform parts only
// pick which one a system error means.
#include <cstdint>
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
// The configuration server's failure as the window shows it: the cause first in plain words,
// naming the server's address ("host:port", as the connection targets it) and, where the server
// judged the tracker, its ID. `failure` is FailureText, `refusal` the word of the server's
// "$ERROR:" answer (may be empty).
std::string ServerFailureText(const std::string& target, uint32_t trackerId, const std::string& failure,
                              const std::string& refusal);
// True when the server turned the login down for the tracker's ID or password: trying again
// with the same password cannot help.
bool LoginRefused(const std::string& failure, const std::string& refusal);
// A socket failure: the operation in words, then the system's words ("подключение: Connection
// refused"). Operations without words of their own keep their call's name.
std::string SocketFailureText(const std::string& operation, const std::string& systemWords);

}  // namespace zentrel::link_text

#pragma once

#include "errors.h"

#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

// The general error handler: an error that ends an event handler's work is
// shown in a message box titled with the application title, and the program
// goes on. The box does not wait in a loop of its own once a window is shown.
void ShowErrorMessage(const QString &text);

// Tests collect the errors instead of answering message boxes.
using ErrorSink = std::function<void(const QString &)>;
void SetErrorSink(ErrorSink sink);

// Runs one piece of a window's work; an error it raises is shown by the
// general error handler and ends that piece only. No exception may unwind
// through Qt's frames: every slot that can fail is connected through
// connectGuarded, which runs it here, and the few event handlers that can
// fail (a window's first show) call this themselves.
template <typename F>
void Guarded(F &&work) noexcept
{
    try {
        work();
    } catch (const TaviroError &e) {
        ShowErrorMessage(e.text());
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowErrorMessage(QStringLiteral("Unknown error"));
    }
}

namespace errorhandler_detail {

template <typename F, typename Tuple, std::size_t... I>
constexpr bool invocableWithFirst(std::index_sequence<I...>)
{
    return std::is_invocable_v<F &, std::tuple_element_t<I, Tuple>...>;
}

// How many of the signal's arguments the slot takes: as a connection does,
// the first ones, as many as the slot accepts.
template <typename F, typename Tuple, std::size_t N = std::tuple_size_v<Tuple>>
constexpr std::size_t acceptedCount()
{
    if constexpr (invocableWithFirst<F, Tuple>(std::make_index_sequence<N>{}))
        return N;
    else if constexpr (N == 0)
        static_assert(N != 0, "the slot cannot be called with the signal's arguments");
    else
        return acceptedCount<F, Tuple, N - 1>();
}

template <typename F, typename Tuple, std::size_t... I>
void callWithFirst(F &f, const Tuple &args, std::index_sequence<I...>)
{
    std::invoke(f, std::get<I>(args)...);
}

// A member function of the receiver, callable with the arguments it takes.
template <typename Receiver, typename Method>
struct MemberSlot {
    Receiver *receiver;
    Method method;
    template <typename... Args>
    auto operator()(Args &&...args) const
        -> decltype((receiver->*method)(std::forward<Args>(args)...))
    {
        return (receiver->*method)(std::forward<Args>(args)...);
    }
};

template <typename F>
struct GuardedSlot {
    F slot;
    template <typename... Args>
    void operator()(const Args &...args)
    {
        using Tuple = std::tuple<const Args &...>;
        const Tuple all(args...);
        Guarded([&] {
            callWithFirst(slot, all, std::make_index_sequence<acceptedCount<F, Tuple>()>{});
        });
    }
};

} // namespace errorhandler_detail

// Connects signal to a slot that can fail: a member function of receiver or a
// callable (a lambda; receiver then only ends the connection when it goes).
// The slot runs under Guarded, so an error it raises is shown in the general
// error box and never reaches the event loop.
template <typename Sender, typename Signal, typename Receiver, typename Slot>
QMetaObject::Connection connectGuarded(const Sender *sender, Signal signal, Receiver *receiver,
                                       Slot slot, Qt::ConnectionType type = Qt::AutoConnection)
{
    using namespace errorhandler_detail;
    if constexpr (std::is_member_function_pointer_v<Slot>) {
        using Member = MemberSlot<Receiver, Slot>;
        return QObject::connect(sender, signal, receiver,
                                GuardedSlot<Member>{Member{receiver, slot}}, type);
    } else {
        return QObject::connect(sender, signal, receiver, GuardedSlot<Slot>{std::move(slot)}, type);
    }
}

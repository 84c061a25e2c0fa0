/*
 * Sorts a caught exception by rethrowing it; the handlers run from special to general, because
 * Error is also a std::exception and would lose its QString.
 */
#include "platform/core/errors.h"

namespace platform {

std::optional<QString> failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Halt &) {
        throw;
    } catch (const Abort &) {
        return std::nullopt;
    } catch (const Error &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unbekannter Fehler");
    }
}

} // namespace platform

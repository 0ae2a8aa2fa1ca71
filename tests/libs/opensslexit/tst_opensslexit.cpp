#include <QtTest>

#include <openssl/err.h>
#include <openssl/rand.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// A thread that uses OpenSSL's random generator and its error queue, then waits until the object goes. As a
// static, the object goes at exit, after the exit handlers registered later than it was made: OpenSSL's own
// clean-up among them, unless the program asked for none.
class LateThread
{
public:
    bool start()
    {
        m_thread = std::thread([this] {
            unsigned char bytes[16];
            const bool ok = RAND_bytes(bytes, sizeof(bytes)) == 1;
            ERR_put_error(ERR_LIB_SYS, 0, 1, __FILE__, __LINE__);
            std::unique_lock<std::mutex> lock(m_mutex);
            m_used = true;
            m_ok = ok;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_stop; });
        });
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_used; });
        return m_ok;
    }

    ~LateThread()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_used = false;
    bool m_ok = false;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace

class tst_OpenSslExit : public QObject
{
    Q_OBJECT

private slots:
    // The thread's OpenSSL state is freed when the thread ends, though it ends during the exit: LeakSanitizer,
    // last of all, finds none of it (a leak report fails the process).
    void aThreadEndingAtExitFreesItsState()
    {
        static LateThread late;
        QVERIFY(late.start());
    }
};

QTEST_GUILESS_MAIN(tst_OpenSslExit)
#include "tst_opensslexit.moc"

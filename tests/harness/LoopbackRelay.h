// A relay on this machine through which a test connects to the server as a client of another
// loopback address: it listens on 127.0.0.1 and forwards each connection to the server from
// a socket bound to the given source address (127.0.0.2), so that the server sees that
// address as the client's. Bytes pass through unchanged (TLS included). It stops when
// destroyed, closing every relayed connection.
#pragma once

#include <QString>

#include <atomic>
#include <thread>

class LoopbackRelay {
public:
    LoopbackRelay(const QString& sourceAddress, const QString& serverAddress, int serverPort);
    ~LoopbackRelay();
    LoopbackRelay(const LoopbackRelay&) = delete;
    LoopbackRelay& operator=(const LoopbackRelay&) = delete;

    // The port on 127.0.0.1 to connect to; 0 when the relay could not start.
    int port() const { return m_port; }
    // conninfo with its port replaced by the relay's (host stays 127.0.0.1 for the certificate).
    QString conninfo(const QString& conninfo) const;
    // A network that loses the sessions it relays now quietly (a router's or a NAT's table
    // dropping them): from here on nothing the server sends on them reaches the client, a
    // server's close closes only the server's side, and the client's side is closed when the
    // client next sends, its bytes never passed on. Connections made later relay as before.
    void loseCurrentQuietly() { m_quietUpTo = m_accepted.load(); }

private:
    void run();

    QString m_source, m_server;
    int m_serverPort = 0;
    int m_listen = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};   // connections accepted so far
    std::atomic<int> m_quietUpTo{0};  // connections numbered up to this one are lost quietly
    std::thread m_thread;
};

#include "boundedqueue.h"

#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

// The export's hand-over between its reader and its encoder: a producer and a
// consumer on threads of their own, the queue between them.
class TestBoundedQueue : public QObject
{
    Q_OBJECT
private slots:
    void hand_over_data();
    void hand_over();
    void stop_data();
    void stop();
};

namespace {

constexpr std::size_t Capacity = 30;

// The producer's side: pushes 0 .. count-1, then closes unless told not to.
struct Producer
{
    Producer(BoundedQueue<int> &queue, int count, bool close) : queue(queue)
    {
        thread = std::thread([this, count, close] {
            for (int i = 0; i < count; ++i) {
                if (!this->queue.push(i)) {
                    refused = true;
                    return;
                }
                ++pushed;
            }
            if (close)
                this->queue.close();
        });
    }
    ~Producer()
    {
        if (thread.joinable())
            thread.join();
    }
    BoundedQueue<int> &queue;
    std::thread thread;
    std::atomic_int pushed{0};
    std::atomic_bool refused{false};
};

QList<int> drain(BoundedQueue<int> &queue)
{
    QList<int> got;
    int item = -1;
    while (queue.pop(item))
        got.append(item);
    return got;
}

QList<int> upto(int count)
{
    QList<int> out;
    for (int i = 0; i < count; ++i)
        out.append(i);
    return out;
}

} // namespace

// Every item comes out once, in order, and the consumer learns the end from
// the close alone. With more items than room the producer is held at the
// capacity until the consumer starts.
void TestBoundedQueue::hand_over_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("empty") << 0;
    QTest::newRow("one picture") << 1;
    QTest::newRow("exactly full") << int(Capacity);
    QTest::newRow("queue full: the producer blocks") << int(Capacity) * 4 + 7;
}

void TestBoundedQueue::hand_over()
{
    QFETCH(int, count);
    BoundedQueue<int> queue(Capacity);
    Producer producer(queue, count, true);
    if (count > int(Capacity)) {
        QTRY_COMPARE(queue.waiting_to_push(), 1);
        QCOMPARE(producer.pushed.load(), int(Capacity));
        QCOMPARE(queue.size(), Capacity);
        QVERIFY(!queue.closed());
    }
    QCOMPARE(drain(queue), upto(count));
    producer.thread.join();
    QVERIFY(!producer.refused);
    QVERIFY(queue.closed());
    QVERIFY(!queue.stopped());
    QCOMPARE(queue.size(), std::size_t(0));
    // After the end, pop never waits again.
    int item = -1;
    QVERIFY(!queue.pop(item));
}

// A stop wakes whichever side waits, at once and for good: a producer held
// on a full queue gets its item back, a consumer held on an empty one gets
// nothing; what was queued stays for the owner, in order.
void TestBoundedQueue::stop_data()
{
    QTest::addColumn<bool>("full");
    QTest::newRow("stop while full") << true;
    QTest::newRow("stop while empty") << false;
}

void TestBoundedQueue::stop()
{
    QFETCH(bool, full);
    BoundedQueue<int> queue(Capacity);
    std::unique_ptr<Producer> producer;
    std::thread consumer;
    std::atomic_int popped{-1};
    if (full) {
        producer = std::make_unique<Producer>(queue, int(Capacity) + 1, true);
        QTRY_COMPARE(queue.waiting_to_push(), 1);
    } else {
        consumer = std::thread([&] {
            int item = -1;
            popped = queue.pop(item) ? 1 : 0;
        });
        QTRY_COMPARE(queue.waiting_to_pop(), 1);
    }
    queue.stop();
    if (full) {
        producer->thread.join();
        QVERIFY(producer->refused);
        QCOMPARE(producer->pushed.load(), int(Capacity));
    } else {
        consumer.join();
        QCOMPARE(popped.load(), 0);
    }
    QVERIFY(queue.stopped());
    QVERIFY(!queue.closed());
    QCOMPARE(queue.waiting_to_push(), 0);
    QCOMPARE(queue.waiting_to_pop(), 0);
    // Stopped for good: nothing goes in or out any more, queued items included.
    int item = -1;
    QVERIFY(!queue.push(99));
    QVERIFY(!queue.wait_for_room());
    QVERIFY(!queue.pop(item));
    const std::deque<int> left = queue.take_all();
    QCOMPARE(QList<int>(left.begin(), left.end()), full ? upto(int(Capacity)) : QList<int>());
}

QTEST_GUILESS_MAIN(TestBoundedQueue)
#include "tst_boundedqueue.moc"

/*
 * Calls fetchServerAddress against a local HTTP responder: a 200 body is returned untouched as the
 * address, while a 404, a silent server or an empty URL gives ok false.
 */
#include "common/AddressService.h"
#include "tests/client/support/HttpResponder.h"

#include <gtest/gtest.h>

using namespace crm;

TEST(AddressService, BodyIsTheAddressExactlyAsReceived)
{
    test::HttpResponder service(200, " 10.0.0.7\r\n");
    const AddressReply reply = fetchServerAddress(service.baseUrl());
    ASSERT_TRUE(reply.ok) << reply.error.toStdString();
    EXPECT_EQ(reply.address, " 10.0.0.7\r\n");
    EXPECT_EQ(service.requests, QStringList{"/ip.asp"});
}

TEST(AddressService, ErrorStatusSilenceAndBadUrlAreFailures)
{
    test::HttpResponder missing(404, "not here");
    EXPECT_FALSE(fetchServerAddress(missing.baseUrl()).ok);

    // The third argument keeps the responder silent, and the 300 passed on bounds the wait, yet
    // exactly one request still reaches it.
    test::HttpResponder silent(200, {}, true);
    const AddressReply timedOut = fetchServerAddress(silent.baseUrl(), 300);
    EXPECT_FALSE(timedOut.ok);
    EXPECT_EQ(silent.requests.size(), 1);

    EXPECT_FALSE(fetchServerAddress(QString()).ok); // IpUrl missing from Config.ini
}

/*
 * Defines text constants that serve two roles: message types, which say what happened, and payload
 * keys, which index the QVariantMap sent along with it. The translators in LegacyPayload.cpp pick
 * a type from one group and fill a few of the keys; a handler then compares the type and reads the
 * keys by the same names. Values are unique neither across groups nor within them, so a type text
 * has meaning only together with the channel it came by. The constants are const at namespace
 * scope, so each source file that includes the header gets its own set, built when that file's
 * statics are initialised.
 */
#pragma once

#include <QString>

// The library's own table of message types and payload keys: plain decimal texts, in declaration order (169
// entries). Nothing on today's bus carries these values; the controllers translate today's messages into them
// (LegacyPayload.h) before their handlers see a payload. Entries the library reads have names of their own; the
// rest keep their place under a name made of their value, and a value declared twice gets a suffix the second
// time.

// Events of the older plain family.
const QString LEGACY_EVT_201 = QStringLiteral("201");
// Stands for both today's plain position event and its OMS twin: translatePlainEvent maps either
// one to this type, with the security under LEGACY_KEY_SECURITY.
const QString LEGACY_EVT_POSITION_UPDATED = QStringLiteral("202");
// Payloads of this type name the order but hold no status, so a handler that needs the order's
// current state has to ask the store for it.
const QString LEGACY_EVT_ENTRUST_UPDATED = QStringLiteral("203");
// Carries the execution number and the number of the order it belongs to, so a handler can look up
// either record.
const QString LEGACY_EVT_DEAL_UPDATED = QStringLiteral("204");

// Events of the Kal family.
const QString LEGACY_EVT_OMS_205 = QStringLiteral("205");
// Same text as LEGACY_QUOTE_206 below. Position events and quote messages must therefore stay on
// separate paths; one handler comparing only the type text could not tell "206" from "206".
const QString LEGACY_EVT_OMS_POSITION_UPDATED = QStringLiteral("206");
// The Kal counterpart of "203". Both are built with the same payload keys, so the type alone tells
// a handler which family of records is meant.
const QString LEGACY_EVT_OMS_ENTRUST_UPDATED = QStringLiteral("207");
// The Kal counterpart of "204", with the same payload keys. Here only an OMS execution event leads
// to it, while "204" also accepts the plain one.
const QString LEGACY_EVT_OMS_DEAL_UPDATED = QStringLiteral("208");

// Common events (unused here).
const QString LEGACY_EVT_COM_10 = QStringLiteral("10");
const QString LEGACY_EVT_COM_11 = QStringLiteral("11");
const QString LEGACY_EVT_COM_12 = QStringLiteral("12");
const QString LEGACY_EVT_COM_13 = QStringLiteral("13");
const QString LEGACY_EVT_COM_14 = QStringLiteral("14");
const QString LEGACY_EVT_COM_15 = QStringLiteral("15");
const QString LEGACY_EVT_COM_16 = QStringLiteral("16");
const QString LEGACY_EVT_COM_17 = QStringLiteral("17");
const QString LEGACY_EVT_COM_18 = QStringLiteral("18");
const QString LEGACY_EVT_COM_19 = QStringLiteral("19");

// Quote messages.
const QString LEGACY_QUOTE_SNAPSHOT_UPDATED = QStringLiteral("205");
// The two quote values repeat "205" and "206" from the Kal events. A map keyed by type text that
// mixed both groups would keep one entry for each pair.
const QString LEGACY_QUOTE_206 = QStringLiteral("206");

// Push messages (unused here).
const QString LEGACY_PUSH_401 = QStringLiteral("401");
const QString LEGACY_PUSH_402 = QStringLiteral("402");
// The numbering skips 403, so these values must not be computed by counting up from 401.
const QString LEGACY_PUSH_404 = QStringLiteral("404");
const QString LEGACY_PUSH_405 = QStringLiteral("405");
const QString LEGACY_PUSH_406 = QStringLiteral("406");

// Reply messages; "340" is declared twice.
const QString LEGACY_MSG_301 = QStringLiteral("301");
// Reached from the plain and the OMS cancel reply alike. LEGACY_KEY_RESULT_CODE is negative in its
// payload when the cancel was refused.
const QString LEGACY_MSG_CANCEL_REPLY = QStringLiteral("302");
const QString LEGACY_MSG_303 = QStringLiteral("303");
const QString LEGACY_MSG_304 = QStringLiteral("304");
const QString LEGACY_MSG_305 = QStringLiteral("305");
const QString LEGACY_MSG_306 = QStringLiteral("306");
const QString LEGACY_MSG_307 = QStringLiteral("307");
const QString LEGACY_MSG_308 = QStringLiteral("308");
const QString LEGACY_MSG_309 = QStringLiteral("309");
const QString LEGACY_MSG_310 = QStringLiteral("310");
const QString LEGACY_MSG_311 = QStringLiteral("311");
const QString LEGACY_MSG_312 = QStringLiteral("312");
const QString LEGACY_MSG_313 = QStringLiteral("313");
const QString LEGACY_MSG_314 = QStringLiteral("314");
const QString LEGACY_MSG_315 = QStringLiteral("315");
const QString LEGACY_MSG_316 = QStringLiteral("316");
const QString LEGACY_MSG_317 = QStringLiteral("317");
const QString LEGACY_MSG_318 = QStringLiteral("318");
const QString LEGACY_MSG_319 = QStringLiteral("319");
// Stands out of numeric order, between 319 and 320. Code that relies on declaration order must not
// assume that the values rise.
const QString LEGACY_MSG_340 = QStringLiteral("340");
// Reply to placing an order. It is the one reply whose payload also carries LEGACY_KEY_10037,
// taken from the client sequence id.
const QString LEGACY_MSG_OMS_ENTRUST_REPLY = QStringLiteral("320");
// The Kal form of the cancel reply: one OMS cancel reply becomes "321" through translateOmsMessage
// and "302" through translatePlainMessage, with equal payloads.
const QString LEGACY_MSG_OMS_CANCEL_REPLY = QStringLiteral("321");
const QString LEGACY_MSG_322 = QStringLiteral("322");
const QString LEGACY_MSG_323 = QStringLiteral("323");
const QString LEGACY_MSG_324 = QStringLiteral("324");
const QString LEGACY_MSG_325 = QStringLiteral("325");
const QString LEGACY_MSG_326 = QStringLiteral("326");
const QString LEGACY_MSG_327 = QStringLiteral("327");
const QString LEGACY_MSG_328 = QStringLiteral("328");
const QString LEGACY_MSG_329 = QStringLiteral("329");
const QString LEGACY_MSG_330 = QStringLiteral("330");
const QString LEGACY_MSG_331 = QStringLiteral("331");
const QString LEGACY_MSG_332 = QStringLiteral("332");
const QString LEGACY_MSG_333 = QStringLiteral("333");
const QString LEGACY_MSG_334 = QStringLiteral("334");
const QString LEGACY_MSG_335 = QStringLiteral("335");
const QString LEGACY_MSG_336 = QStringLiteral("336");
const QString LEGACY_MSG_337 = QStringLiteral("337");
const QString LEGACY_MSG_338 = QStringLiteral("338");
const QString LEGACY_MSG_339 = QStringLiteral("339");
// Compares equal to LEGACY_MSG_340, so an if-chain that tests both names never gets to the second
// branch.
const QString LEGACY_MSG_340_AGAIN = QStringLiteral("340");
const QString LEGACY_MSG_341 = QStringLiteral("341");
const QString LEGACY_MSG_342 = QStringLiteral("342");
const QString LEGACY_MSG_343 = QStringLiteral("343");
const QString LEGACY_MSG_344 = QStringLiteral("344");
const QString LEGACY_MSG_345 = QStringLiteral("345");
const QString LEGACY_MSG_346 = QStringLiteral("346");
const QString LEGACY_MSG_347 = QStringLiteral("347");
const QString LEGACY_MSG_348 = QStringLiteral("348");
const QString LEGACY_MSG_349 = QStringLiteral("349");

// Payload keys; "10082" is declared twice.
const QString LEGACY_KEY_FUND_ACCOUNT = QStringLiteral("10001");
const QString LEGACY_KEY_10002 = QStringLiteral("10002");
// Not copied from the bus: build() asks the store for the trade account that belongs to the fund
// account, and puts it in each payload it makes. Quote payloads, which build() does not make, lack
// this key.
const QString LEGACY_KEY_TRADE_ACCOUNT = QStringLiteral("10003");
// Has a numbered name but is filled: order, execution and reply payloads hold the text of today's
// KEY_ORDER_NO here.
const QString LEGACY_KEY_10004 = QStringLiteral("10004");
// Filled from today's KEY_ENTRUST_NO, not from KEY_ORDER_NO, which goes under "10004". The store's
// getters for a single order take the entrust number, so the two keys can't be swapped.
const QString LEGACY_KEY_ORDER_ID = QStringLiteral("10005");
// Filled from KEY_DEAL_NO, and present in execution events only.
const QString LEGACY_KEY_EXECUTION_ID = QStringLiteral("10006");
const QString LEGACY_KEY_10007 = QStringLiteral("10007");
const QString LEGACY_KEY_10008 = QStringLiteral("10008");
// For position events this is "code.market", joined from two bus keys when needed; for quotes the
// bus text is handed on as it came.
const QString LEGACY_KEY_SECURITY = QStringLiteral("10009");
const QString LEGACY_KEY_10010 = QStringLiteral("10010");
const QString LEGACY_KEY_10011 = QStringLiteral("10011");
// There is no 10012 entry; further down 10020, 10021 and 10023 are absent too.
const QString LEGACY_KEY_10013 = QStringLiteral("10013");
const QString LEGACY_KEY_10014 = QStringLiteral("10014");
const QString LEGACY_KEY_10015 = QStringLiteral("10015");
// Sits among the 100xx keys in spite of its value, so the keys are not sorted in declaration order
// either.
const QString LEGACY_KEY_20001 = QStringLiteral("20001");
// Holds an int, unlike the other translated keys, which hold texts. Zero means no error was
// reported and a negative value means refused. Update events do not carry the key, and reading a
// missing key with toInt() also gives 0, so check the message type before trusting a zero.
const QString LEGACY_KEY_RESULT_CODE = QStringLiteral("10016");
const QString LEGACY_KEY_10017 = QStringLiteral("10017");
const QString LEGACY_KEY_10018 = QStringLiteral("10018");
const QString LEGACY_KEY_10019 = QStringLiteral("10019");
const QString LEGACY_KEY_10022 = QStringLiteral("10022");
const QString LEGACY_KEY_10024 = QStringLiteral("10024");
const QString LEGACY_KEY_10025 = QStringLiteral("10025");
const QString LEGACY_KEY_10026 = QStringLiteral("10026");
const QString LEGACY_KEY_10027 = QStringLiteral("10027");
const QString LEGACY_KEY_10028 = QStringLiteral("10028");
const QString LEGACY_KEY_10029 = QStringLiteral("10029");
const QString LEGACY_KEY_10030 = QStringLiteral("10030");
const QString LEGACY_KEY_10031 = QStringLiteral("10031");
const QString LEGACY_KEY_10032 = QStringLiteral("10032");
const QString LEGACY_KEY_10033 = QStringLiteral("10033");
const QString LEGACY_KEY_10034 = QStringLiteral("10034");
const QString LEGACY_KEY_10035 = QStringLiteral("10035");
const QString LEGACY_KEY_10036 = QStringLiteral("10036");
const QString LEGACY_KEY_10037 = QStringLiteral("10037");
// Also filled in spite of its numbered name: order events and order replies carry the client
// sequence id here, which lets a reply be matched to its request. Cancel replies and executions
// leave it out.
const QString LEGACY_KEY_10038 = QStringLiteral("10038");
const QString LEGACY_KEY_10039 = QStringLiteral("10039");
const QString LEGACY_KEY_10040 = QStringLiteral("10040");
const QString LEGACY_KEY_10041 = QStringLiteral("10041");
const QString LEGACY_KEY_10042 = QStringLiteral("10042");
const QString LEGACY_KEY_10043 = QStringLiteral("10043");
const QString LEGACY_KEY_10044 = QStringLiteral("10044");
const QString LEGACY_KEY_10045 = QStringLiteral("10045");
const QString LEGACY_KEY_10046 = QStringLiteral("10046");
const QString LEGACY_KEY_10047 = QStringLiteral("10047");
const QString LEGACY_KEY_10048 = QStringLiteral("10048");
const QString LEGACY_KEY_10049 = QStringLiteral("10049");
const QString LEGACY_KEY_10050 = QStringLiteral("10050");
const QString LEGACY_KEY_10051 = QStringLiteral("10051");
const QString LEGACY_KEY_10052 = QStringLiteral("10052");
const QString LEGACY_KEY_10053 = QStringLiteral("10053");
const QString LEGACY_KEY_10054 = QStringLiteral("10054");
const QString LEGACY_KEY_10055 = QStringLiteral("10055");
const QString LEGACY_KEY_10056 = QStringLiteral("10056");
const QString LEGACY_KEY_10057 = QStringLiteral("10057");
const QString LEGACY_KEY_10058 = QStringLiteral("10058");
const QString LEGACY_KEY_10059 = QStringLiteral("10059");
const QString LEGACY_KEY_10060 = QStringLiteral("10060");
const QString LEGACY_KEY_10061 = QStringLiteral("10061");
const QString LEGACY_KEY_10062 = QStringLiteral("10062");
const QString LEGACY_KEY_10063 = QStringLiteral("10063");
const QString LEGACY_KEY_10064 = QStringLiteral("10064");
const QString LEGACY_KEY_10065 = QStringLiteral("10065");
const QString LEGACY_KEY_10066 = QStringLiteral("10066");
const QString LEGACY_KEY_10067 = QStringLiteral("10067");
const QString LEGACY_KEY_10068 = QStringLiteral("10068");
const QString LEGACY_KEY_10069 = QStringLiteral("10069");
const QString LEGACY_KEY_10070 = QStringLiteral("10070");
const QString LEGACY_KEY_10071 = QStringLiteral("10071");
const QString LEGACY_KEY_10072 = QStringLiteral("10072");
const QString LEGACY_KEY_10073 = QStringLiteral("10073");
const QString LEGACY_KEY_10074 = QStringLiteral("10074");
const QString LEGACY_KEY_10075 = QStringLiteral("10075");
const QString LEGACY_KEY_10076 = QStringLiteral("10076");
const QString LEGACY_KEY_10077 = QStringLiteral("10077");
const QString LEGACY_KEY_10078 = QStringLiteral("10078");
const QString LEGACY_KEY_10079 = QStringLiteral("10079");
const QString LEGACY_KEY_10080 = QStringLiteral("10080");
const QString LEGACY_KEY_10081 = QStringLiteral("10081");
const QString LEGACY_KEY_10082 = QStringLiteral("10082");
// Writing a map through this name and through LEGACY_KEY_10082 hits the same entry, so the later
// value replaces the earlier one.
const QString LEGACY_KEY_10082_AGAIN = QStringLiteral("10082");
const QString LEGACY_KEY_10083 = QStringLiteral("10083");
const QString LEGACY_KEY_10084 = QStringLiteral("10084");
const QString LEGACY_KEY_10085 = QStringLiteral("10085");
const QString LEGACY_KEY_10086 = QStringLiteral("10086");
const QString LEGACY_KEY_10087 = QStringLiteral("10087");
const QString LEGACY_KEY_10088 = QStringLiteral("10088");
const QString LEGACY_KEY_10089 = QStringLiteral("10089");
const QString LEGACY_KEY_10090 = QStringLiteral("10090");
const QString LEGACY_KEY_10091 = QStringLiteral("10091");
const QString LEGACY_KEY_10092 = QStringLiteral("10092");
const QString LEGACY_KEY_10093 = QStringLiteral("10093");
const QString LEGACY_KEY_10094 = QStringLiteral("10094");
const QString LEGACY_KEY_10095 = QStringLiteral("10095");
const QString LEGACY_KEY_10096 = QStringLiteral("10096");

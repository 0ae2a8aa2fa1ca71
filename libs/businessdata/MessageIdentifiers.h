#pragma once

#include <QString>

// Message-type identifiers and payload keys of the in-process bus, shared by every module.
//
// An identifier is "<category>_<kind>_<number>"; the category says which bus operation carries it
// (EVENTTYPE: AddEvent/SubEvent, MSGTYPE: AddMsg/SubMsg, QUOTETYPE: AddQuoteMsg/SubQuoteMsg). Each run of one
// category and kind counts on from its own first number in declaration order, so positions nobody uses are
// still declared: removing one would shift every identifier after it and break peers built from another copy.
// The bus compares the whole text, case included; the number alone identifies nothing (an event 213 and a
// quote 213 are different types).
//
// Payload keys are decimal texts: "10001"-"10004" are written by the bus itself, "10005"-"10199" by the
// publishers. Every constant has internal linkage, so each module holds its own copy with the same text.

// Record keys written by the bus.
// Source of a message or event post; handed back as the first argument of ProcMsg/ProcEvent.
const QString KEY_TARGET = QStringLiteral("10001");
// Message-type identifier of the post.
const QString KEY_MSG_TYPE = QStringLiteral("10002");
// 0 for AddMsg, 1 for AddEvent; decides whether the trade dispatcher calls ProcMsg or ProcEvent.
const QString KEY_IS_EVENT = QStringLiteral("10003");
// Source of a quote post (security code and market joined by a full stop); in position messages the code alone.
const QString KEY_SECURITY = QStringLiteral("10004");

// "VEX_COMMON_EVENTTYPE", "INFO_UPDATE": 201-204
// Fund update of the older family.
const QString EVT_FUND_UPDATED = QStringLiteral("VEX_COMMON_EVENTTYPE_INFO_UPDATE_201");
// Position update of the older family.
const QString EVT_POSITION_UPDATED = QStringLiteral("VEX_COMMON_EVENTTYPE_INFO_UPDATE_202");
// Order (entrust) update of the older family.
const QString EVT_ENTRUST_UPDATED = QStringLiteral("VEX_COMMON_EVENTTYPE_INFO_UPDATE_203");
// Execution (deal) update of the older family.
const QString EVT_DEAL_UPDATED = QStringLiteral("VEX_COMMON_EVENTTYPE_INFO_UPDATE_204");

// "VEX_COMMON_EVENTTYPE", "KAL_INFO_UPDATE": 205-221
// The fund (cash) record of an ordinary fund account was stored or changed.
const QString EVT_OMS_FUND_UPDATED = QStringLiteral("VEX_COMMON_EVENTTYPE_KAL_INFO_UPDATE_205");
// A position record of an ordinary fund account was stored or changed.
const QString EVT_OMS_POSITION_UPDATED = QStringLiteral("VEX_COMMON_EVENTTYPE_KAL_INFO_UPDATE_206");
// An order record of an ordinary fund account was stored or changed.
const QString EVT_OMS_ENTRUST_UPDATED = QStringLiteral("VEX_COMMON_EVENTTYPE_KAL_INFO_UPDATE_207");
// An execution record of an ordinary fund account was stored.
const QString EVT_OMS_DEAL_UPDATED = QStringLiteral("VEX_COMMON_EVENTTYPE_KAL_INFO_UPDATE_208");
// Order fee update.
const QString EVT_ENTRUST_FEE_UPDATED = QStringLiteral("VEX_COMMON_EVENTTYPE_KAL_INFO_UPDATE_209");
// The fund assets (total assets, market value, cash assets) of a fund account changed.
const QString EVT_FUND_ASSETS_UPDATED = QStringLiteral("VEX_COMMON_EVENTTYPE_KAL_INFO_UPDATE_210");
// The fund record of a credit fund account was stored or changed.
const QString EVT_CREDIT_FUND_UPDATED = QStringLiteral("VEX_COMMON_EVENTTYPE_KAL_INFO_UPDATE_211");
// A position record of a credit fund account was stored or changed.
const QString EVT_CREDIT_POSITION_UPDATED = QStringLiteral("VEX_COMMON_EVENTTYPE_KAL_INFO_UPDATE_212");
// An order record of a credit fund account was stored or changed.
const QString EVT_CREDIT_ENTRUST_UPDATED = QStringLiteral("VEX_COMMON_EVENTTYPE_KAL_INFO_UPDATE_213");
// An execution record of a credit fund account was stored.
const QString EVT_CREDIT_DEAL_UPDATED = QStringLiteral("VEX_COMMON_EVENTTYPE_KAL_INFO_UPDATE_214");
// The credit balance information of a credit fund account was stored.
const QString EVT_CREDIT_BALANCE_UPDATED = QStringLiteral("VEX_COMMON_EVENTTYPE_KAL_INFO_UPDATE_215");
// An algo task record was pushed and stored.
const QString EVT_ALGO_TASK_UPDATED = QStringLiteral("VEX_COMMON_EVENTTYPE_KAL_INFO_UPDATE_216");
// Algo task run information update.
const QString EVT_ALGO_TASK_RUN_INFO_UPDATED = QStringLiteral("VEX_COMMON_EVENTTYPE_KAL_INFO_UPDATE_217");
// Credit contract records were stored.
const QString EVT_CREDIT_CONTRACT_UPDATED = QStringLiteral("VEX_COMMON_EVENTTYPE_KAL_INFO_UPDATE_218");
// Margin securities-lending minimum-limit records were stored.
const QString EVT_MARGIN_LENDING_LIMIT_UPDATED = QStringLiteral("VEX_COMMON_EVENTTYPE_KAL_INFO_UPDATE_219");
const QString EVT_KAL_INFO_UPDATE_220 = QStringLiteral("VEX_COMMON_EVENTTYPE_KAL_INFO_UPDATE_220"); // not in use
// The list of credit subjects was stored.
const QString EVT_CREDIT_SUBJECTS_UPDATED = QStringLiteral("VEX_COMMON_EVENTTYPE_KAL_INFO_UPDATE_221");

// "VEX_COMMON_EVENTTYPE", "VEX_COM_EVENTTYPE": 10-20
// The connection state of the trade gateway changed.
const QString EVT_TRADE_CONNECTION_STATUS = QStringLiteral("VEX_COMMON_EVENTTYPE_VEX_COM_EVENTTYPE_10");
// The connection state of the quote gateway changed.
const QString EVT_QUOTE_CONNECTION_STATUS = QStringLiteral("VEX_COMMON_EVENTTYPE_VEX_COM_EVENTTYPE_11");
// Common event to which no module gives a meaning.
const QString EVT_COMMON_12 = QStringLiteral("VEX_COMMON_EVENTTYPE_VEX_COM_EVENTTYPE_12");
// The trade gateway ended the session (its no-login notice).
const QString EVT_KICKED_OFF = QStringLiteral("VEX_COMMON_EVENTTYPE_VEX_COM_EVENTTYPE_13");
const QString EVT_COMMON_14 = QStringLiteral("VEX_COMMON_EVENTTYPE_VEX_COM_EVENTTYPE_14"); // not in use
// Common event to which no module gives a meaning.
const QString EVT_COMMON_15 = QStringLiteral("VEX_COMMON_EVENTTYPE_VEX_COM_EVENTTYPE_15");
const QString EVT_COMMON_16 = QStringLiteral("VEX_COMMON_EVENTTYPE_VEX_COM_EVENTTYPE_16"); // not in use
const QString EVT_COMMON_17 = QStringLiteral("VEX_COMMON_EVENTTYPE_VEX_COM_EVENTTYPE_17"); // not in use
const QString EVT_COMMON_18 = QStringLiteral("VEX_COMMON_EVENTTYPE_VEX_COM_EVENTTYPE_18"); // not in use
const QString EVT_COMMON_19 = QStringLiteral("VEX_COMMON_EVENTTYPE_VEX_COM_EVENTTYPE_19"); // not in use
// Algo parameters are being edited.
const QString EVT_ALGO_PARAM_EDITED = QStringLiteral("VEX_COMMON_EVENTTYPE_VEX_COM_EVENTTYPE_20");

// "VEX_COMMON_QUOTETYPE", "INFO_UPDATE": 213-217
// A snapshot quote of a security was stored.
const QString QUOTE_SNAPSHOT_UPDATED = QStringLiteral("VEX_COMMON_QUOTETYPE_INFO_UPDATE_213");
// An extended (plus) snapshot quote was stored.
const QString QUOTE_SNAPSHOT_PLUS_UPDATED = QStringLiteral("VEX_COMMON_QUOTETYPE_INFO_UPDATE_214");
// A tick-by-tick transaction record was stored.
const QString QUOTE_TICK_UPDATED = QStringLiteral("VEX_COMMON_QUOTETYPE_INFO_UPDATE_215");
// Reply to an issue-constant query.
const QString QUOTE_ISSUE_CONSTANT_REPLY = QStringLiteral("VEX_COMMON_QUOTETYPE_INFO_UPDATE_216");
const QString QUOTE_INFO_UPDATE_217 = QStringLiteral("VEX_COMMON_QUOTETYPE_INFO_UPDATE_217"); // not in use

// "VEX_COMMON_MSGTYPE", "PUSH_MSG": 401-406
const QString MSG_PUSH_401 = QStringLiteral("VEX_COMMON_MSGTYPE_PUSH_MSG_401"); // not in use
const QString MSG_PUSH_402 = QStringLiteral("VEX_COMMON_MSGTYPE_PUSH_MSG_402"); // not in use
const QString MSG_PUSH_403 = QStringLiteral("VEX_COMMON_MSGTYPE_PUSH_MSG_403"); // not in use
// Quote push.
const QString MSG_PUSH_QUOTE = QStringLiteral("VEX_COMMON_MSGTYPE_PUSH_MSG_404");
// Tick push.
const QString MSG_PUSH_TICK = QStringLiteral("VEX_COMMON_MSGTYPE_PUSH_MSG_405");
// Limit-up snatch (QZT) records pushed by the quote gateway.
const QString MSG_PUSH_QZT_RECORD = QStringLiteral("VEX_COMMON_MSGTYPE_PUSH_MSG_406");

// "VEX_COMMON_MSGTYPE", "RESPONSE_RECEIVED": 301-333
// Order reply of the older family.
const QString MSG_ENTRUST_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_RESPONSE_RECEIVED_301");
// Cancel reply of the older family.
const QString MSG_CANCEL_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_RESPONSE_RECEIVED_302");
const QString MSG_RESPONSE_303 = QStringLiteral("VEX_COMMON_MSGTYPE_RESPONSE_RECEIVED_303"); // not in use
const QString MSG_RESPONSE_304 = QStringLiteral("VEX_COMMON_MSGTYPE_RESPONSE_RECEIVED_304"); // not in use
const QString MSG_RESPONSE_305 = QStringLiteral("VEX_COMMON_MSGTYPE_RESPONSE_RECEIVED_305"); // not in use
const QString MSG_RESPONSE_306 = QStringLiteral("VEX_COMMON_MSGTYPE_RESPONSE_RECEIVED_306"); // not in use
// Paging data of a finished entrust query.
const QString MSG_ENTRUST_QUERY_PAGE_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_RESPONSE_RECEIVED_307");
// Paging data of a finished execution query.
const QString MSG_EXECUTION_QUERY_PAGE_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_RESPONSE_RECEIVED_308");
// Reply to a fund transfer between counters.
const QString MSG_TRANSFER_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_RESPONSE_RECEIVED_309");
// Reply to a query of fund transfers between counters.
const QString MSG_TRANSFER_QUERY_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_RESPONSE_RECEIVED_310");
const QString MSG_RESPONSE_311 = QStringLiteral("VEX_COMMON_MSGTYPE_RESPONSE_RECEIVED_311"); // not in use
const QString MSG_RESPONSE_312 = QStringLiteral("VEX_COMMON_MSGTYPE_RESPONSE_RECEIVED_312"); // not in use
const QString MSG_RESPONSE_313 = QStringLiteral("VEX_COMMON_MSGTYPE_RESPONSE_RECEIVED_313"); // not in use
// Reply to a new-share information query.
const QString MSG_NEW_SHARES_INFO_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_RESPONSE_RECEIVED_314");
// Reply to a new-share purchase quota query.
const QString MSG_NEW_SHARES_QUOTA_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_RESPONSE_RECEIVED_315");
// Reply to a new-share purchase.
const QString MSG_NEW_SHARES_PURCHASE_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_RESPONSE_RECEIVED_316");
// Reply to an allotment (matching) number query.
const QString MSG_NEW_SHARES_MATCHING_NO_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_RESPONSE_RECEIVED_317");
// Reply to a winning lot query.
const QString MSG_NEW_SHARES_WINNING_LOT_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_RESPONSE_RECEIVED_318");
const QString MSG_RESPONSE_319 = QStringLiteral("VEX_COMMON_MSGTYPE_RESPONSE_RECEIVED_319"); // not in use
const QString MSG_RESPONSE_320 = QStringLiteral("VEX_COMMON_MSGTYPE_RESPONSE_RECEIVED_320"); // not in use
const QString MSG_RESPONSE_321 = QStringLiteral("VEX_COMMON_MSGTYPE_RESPONSE_RECEIVED_321"); // not in use
const QString MSG_RESPONSE_322 = QStringLiteral("VEX_COMMON_MSGTYPE_RESPONSE_RECEIVED_322"); // not in use
// Reply to a fund-account relation query.
const QString MSG_FUND_ACC_RELATION_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_RESPONSE_RECEIVED_323");
const QString MSG_RESPONSE_324 = QStringLiteral("VEX_COMMON_MSGTYPE_RESPONSE_RECEIVED_324"); // not in use
const QString MSG_RESPONSE_325 = QStringLiteral("VEX_COMMON_MSGTYPE_RESPONSE_RECEIVED_325"); // not in use
const QString MSG_RESPONSE_326 = QStringLiteral("VEX_COMMON_MSGTYPE_RESPONSE_RECEIVED_326"); // not in use
// Reply to a maximum order quantity query.
const QString MSG_MAX_ORDER_QTY_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_RESPONSE_RECEIVED_327");
const QString MSG_RESPONSE_328 = QStringLiteral("VEX_COMMON_MSGTYPE_RESPONSE_RECEIVED_328"); // not in use
const QString MSG_RESPONSE_329 = QStringLiteral("VEX_COMMON_MSGTYPE_RESPONSE_RECEIVED_329"); // not in use
// Update of a private contract record.
const QString MSG_PRIVATE_CONTRACT_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_RESPONSE_RECEIVED_330");
// Reply to a bank-securities transfer.
const QString MSG_BANK_TRANSFER_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_RESPONSE_RECEIVED_331");
// Reply to a query of the customer's bank accounts for bank-securities transfer.
const QString MSG_BANK_TRANSFER_CUST_BANK_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_RESPONSE_RECEIVED_332");
// Reply to a bank-securities transfer history query.
const QString MSG_BANK_TRANSFER_QUERY_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_RESPONSE_RECEIVED_333");

// "VEX_COMMON_MSGTYPE", "KAL_RESPONSE_RECEIVED": 1320-1390
// Result of an order of an ordinary fund account (from the order reply, or from an order push).
const QString MSG_OMS_ENTRUST_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1320");
// Result of a cancel of an ordinary fund account (from the cancel reply, or from an order push).
const QString MSG_OMS_CANCEL_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1321");
// Reply to a balance (fund) query.
const QString MSG_BALANCE_QUERY_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1322");
// A position (stock) query finished.
const QString MSG_STOCK_QUERY_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1323");
const QString MSG_KAL_RESPONSE_1324 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1324"); // not in use
const QString MSG_KAL_RESPONSE_1325 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1325"); // not in use
const QString MSG_KAL_RESPONSE_1326 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1326"); // not in use
const QString MSG_KAL_RESPONSE_1327 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1327"); // not in use
const QString MSG_KAL_RESPONSE_1328 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1328"); // not in use
const QString MSG_KAL_RESPONSE_1329 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1329"); // not in use
// Product command.
const QString MSG_PRODUCT_COMMAND = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1330");
// An entrust query finished.
const QString MSG_ENTRUST_QUERY_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1331");
// Reply to a counter entrust query.
const QString MSG_COUNTER_ENTRUST_QUERY_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1332");
// Reply to a credit cash-stock (position) query.
const QString MSG_CREDIT_CASH_STOCK_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1333");
// An execution query finished.
const QString MSG_EXECUTION_QUERY_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1334");
// Reply to adding a portfolio instance.
const QString MSG_PORTFOLIO_INSTANCE_ADD_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1335");
const QString MSG_KAL_RESPONSE_1336 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1336"); // not in use
// Reply to updating a portfolio instance.
const QString MSG_PORTFOLIO_INSTANCE_UPDATE_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1337");
const QString MSG_KAL_RESPONSE_1338 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1338"); // not in use
const QString MSG_KAL_RESPONSE_1339 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1339"); // not in use
const QString MSG_KAL_RESPONSE_1340 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1340"); // not in use
const QString MSG_KAL_RESPONSE_1341 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1341"); // not in use
const QString MSG_KAL_RESPONSE_1342 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1342"); // not in use
const QString MSG_KAL_RESPONSE_1343 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1343"); // not in use
const QString MSG_KAL_RESPONSE_1344 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1344"); // not in use
const QString MSG_KAL_RESPONSE_1345 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1345"); // not in use
const QString MSG_KAL_RESPONSE_1346 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1346"); // not in use
const QString MSG_KAL_RESPONSE_1347 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1347"); // not in use
const QString MSG_KAL_RESPONSE_1348 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1348"); // not in use
const QString MSG_KAL_RESPONSE_1349 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1349"); // not in use
const QString MSG_KAL_RESPONSE_1350 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1350"); // not in use
const QString MSG_KAL_RESPONSE_1351 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1351"); // not in use
const QString MSG_KAL_RESPONSE_1352 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1352"); // not in use
const QString MSG_KAL_RESPONSE_1353 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1353"); // not in use
const QString MSG_KAL_RESPONSE_1354 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1354"); // not in use
const QString MSG_KAL_RESPONSE_1355 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1355"); // not in use
const QString MSG_KAL_RESPONSE_1356 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1356"); // not in use
// Result of an order of a credit fund account (from the order reply, or from an order push).
const QString MSG_CREDIT_ENTRUST_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1357");
// Result of a cancel of a credit fund account (from the cancel reply, or from an order push).
const QString MSG_CREDIT_CANCEL_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1358");
// Margin (credit) order reply.
const QString MSG_MARGIN_ENTRUST_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1359");
// Result of a query of all contract information.
const QString MSG_CONTRACT_INFOS_QUERY_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1360");
const QString MSG_KAL_RESPONSE_1361 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1361"); // not in use
const QString MSG_KAL_RESPONSE_1362 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1362"); // not in use
// Reply to an algo task (instance creation) request.
const QString MSG_ALGO_TASK_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1363");
// Reply to an operation on an algo task.
const QString MSG_ALGO_OPERATE_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1364");
// An algo task query finished.
const QString MSG_ALGO_TASK_QUERY_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1365");
// List of algo task run information.
const QString MSG_ALGO_TASK_RUN_INFO_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1366");
// Reply to an algo strategy type query.
const QString MSG_ALGO_STRATEGY_TYPE_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1367");
// The user's list of algos.
const QString MSG_USER_ALGO_LIST_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1368");
// Monitoring feature: reply on whether the AI is online.
const QString MSG_LYNXO_AI_ONLINE_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1369");
// Monitoring feature: raise or cut price reply.
const QString MSG_LYNXO_RAISE_CUT_PRICE_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1370");
const QString MSG_KAL_RESPONSE_1371 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1371"); // not in use
const QString MSG_KAL_RESPONSE_1372 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1372"); // not in use
const QString MSG_KAL_RESPONSE_1373 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1373"); // not in use
const QString MSG_KAL_RESPONSE_1374 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1374"); // not in use
const QString MSG_KAL_RESPONSE_1375 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1375"); // not in use
const QString MSG_KAL_RESPONSE_1376 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1376"); // not in use
const QString MSG_KAL_RESPONSE_1377 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1377"); // not in use
const QString MSG_KAL_RESPONSE_1378 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1378"); // not in use
const QString MSG_KAL_RESPONSE_1379 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1379"); // not in use
const QString MSG_KAL_RESPONSE_1380 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1380"); // not in use
const QString MSG_KAL_RESPONSE_1381 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1381"); // not in use
const QString MSG_KAL_RESPONSE_1382 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1382"); // not in use
const QString MSG_KAL_RESPONSE_1383 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1383"); // not in use
// Reply to a limit-up snatch (QZT) subscription.
const QString MSG_QZT_SUBSCRIBE_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1384");
// A response that the transaction hub handles like MSG_OMS_ENTRUST_REPLY.
const QString MSG_KAL_RESPONSE_1385 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1385");
const QString MSG_KAL_RESPONSE_1386 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1386"); // not in use
const QString MSG_KAL_RESPONSE_1387 = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1387"); // not in use
// Reply to a fund account login.
const QString MSG_FUND_ACC_LOGIN_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1388");
// Reply to a fund account password validation.
const QString MSG_VALIDATE_FUND_ACC_PWD_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1389");
// Reply to a strategy API configuration query.
const QString MSG_STRATEGY_API_CONFIG_REPLY = QStringLiteral("VEX_COMMON_MSGTYPE_KAL_RESPONSE_RECEIVED_1390");

// Payload field keys: "10005" onwards, one number per declaration.
// The fund account the message concerns.
const QString KEY_FUND_ACCOUNT = QStringLiteral("10005");
// Customer id from the header of a fund-account relation reply.
const QString KEY_RELATION_CUST_ID = QStringLiteral("10006");
const QString KEY_FIELD_10007 = QStringLiteral("10007"); // not in use
// System order number of an order, cancel, algo task or bank transfer; for an execution, the number of its order.
const QString KEY_ORDER_NO = QStringLiteral("10008");
// Counter entrust number of the order; in a cancel result, that of the order cancelled.
const QString KEY_ENTRUST_NO = QStringLiteral("10009");
// Execution number.
const QString KEY_DEAL_NO = QStringLiteral("10010");
const QString KEY_FIELD_10011 = QStringLiteral("10011"); // not in use
// Number of records in a query reply.
const QString KEY_RECORD_NUM = QStringLiteral("10012");
// Page size of a paged entrust or execution query.
const QString KEY_PAGE_NUMBER = QStringLiteral("10013");
// Paging position of a paged entrust or execution query.
const QString KEY_PAGE_INDEX = QStringLiteral("10014");
// Market code of the security.
const QString KEY_MARKET_CODE = QStringLiteral("10015");
// Security type: in quote messages 2 stock, 3 fund, 4 bond; in new-share information the type the record gives.
const QString KEY_SECURITY_TYPE = QStringLiteral("10016");
// Result code of an event or of a reply that carries no error code (logout code, -99 for the no-login notice,
// allotment and winning-lot query results, issue-constant reply code, limit-up snatch subscription result).
const QString KEY_RESULT_CODE = QStringLiteral("10017");
// Client sequence id of the request that the reply answers.
const QString KEY_CLIENT_SEQ_ID = QStringLiteral("10018");
// Client feature code returned with the reply.
const QString KEY_CLIENT_FEATURE_CODE = QStringLiteral("10019");
const QString KEY_FIELD_10020 = QStringLiteral("10020"); // not in use
const QString KEY_FIELD_10021 = QStringLiteral("10021"); // not in use
const QString KEY_FIELD_10022 = QStringLiteral("10022"); // not in use
const QString KEY_FIELD_10023 = QStringLiteral("10023"); // not in use
const QString KEY_FIELD_10024 = QStringLiteral("10024"); // not in use
const QString KEY_FIELD_10025 = QStringLiteral("10025"); // not in use
const QString KEY_FIELD_10026 = QStringLiteral("10026"); // not in use
const QString KEY_FIELD_10027 = QStringLiteral("10027"); // not in use
const QString KEY_FIELD_10028 = QStringLiteral("10028"); // not in use
const QString KEY_FIELD_10029 = QStringLiteral("10029"); // not in use
const QString KEY_FIELD_10030 = QStringLiteral("10030"); // not in use
// Counter partition id of a reply to a fund transfer between counters.
const QString KEY_PARTITION_ID = QStringLiteral("10031");
// Counter partition type of the same reply.
const QString KEY_PARTITION_TYPE = QStringLiteral("10032");
// Counter partition name of the same reply.
const QString KEY_PARTITION_NAME = QStringLiteral("10033");
// Available amount of the counter partition of the same reply.
const QString KEY_PARTITION_AVAILABLE = QStringLiteral("10034");
const QString KEY_FIELD_10035 = QStringLiteral("10035"); // not in use
const QString KEY_FIELD_10036 = QStringLiteral("10036"); // not in use
const QString KEY_FIELD_10037 = QStringLiteral("10037"); // not in use
const QString KEY_FIELD_10038 = QStringLiteral("10038"); // not in use
// Result text that goes with KEY_RESULT_CODE.
const QString KEY_RESULT_TEXT = QStringLiteral("10039");
// Connection state after a gateway connection notice: true when connected.
const QString KEY_CONNECTED = QStringLiteral("10040");
// Order status (the order status enumeration of the trade protocol).
const QString KEY_ORDER_STATUS = QStringLiteral("10041");
const QString KEY_FIELD_10042 = QStringLiteral("10042"); // not in use
// Customer id of a new-share purchase quota item.
const QString KEY_QUOTA_CUST_ID = QStringLiteral("10043");
// New-share purchase quota of a quota item.
const QString KEY_APP_QUOTA = QStringLiteral("10044");
const QString KEY_FIELD_10045 = QStringLiteral("10045"); // not in use
// Security code of an order, algo task or new-share purchase.
const QString KEY_SECURITY_CODE = QStringLiteral("10046");
// 1 when an order result was built from an order push, 0 when from the order reply.
const QString KEY_FROM_PUSH = QStringLiteral("10047");
const QString KEY_FIELD_10048 = QStringLiteral("10048"); // not in use
const QString KEY_FIELD_10049 = QStringLiteral("10049"); // not in use
const QString KEY_FIELD_10050 = QStringLiteral("10050"); // not in use
const QString KEY_FIELD_10051 = QStringLiteral("10051"); // not in use
// Shareholder (stock) account.
const QString KEY_STOCK_ACCOUNT = QStringLiteral("10052");
// Entrust number that the counter gave to the cancel or new-share purchase request itself.
const QString KEY_REPLY_ENTRUST_NO = QStringLiteral("10053");
const QString KEY_FIELD_10054 = QStringLiteral("10054"); // not in use
const QString KEY_FIELD_10055 = QStringLiteral("10055"); // not in use
const QString KEY_FIELD_10056 = QStringLiteral("10056"); // not in use
const QString KEY_FIELD_10057 = QStringLiteral("10057"); // not in use
const QString KEY_FIELD_10058 = QStringLiteral("10058"); // not in use
const QString KEY_FIELD_10059 = QStringLiteral("10059"); // not in use
const QString KEY_FIELD_10060 = QStringLiteral("10060"); // not in use
const QString KEY_FIELD_10061 = QStringLiteral("10061"); // not in use
const QString KEY_FIELD_10062 = QStringLiteral("10062"); // not in use
const QString KEY_FIELD_10063 = QStringLiteral("10063"); // not in use
const QString KEY_FIELD_10064 = QStringLiteral("10064"); // not in use
const QString KEY_FIELD_10065 = QStringLiteral("10065"); // not in use
const QString KEY_FIELD_10066 = QStringLiteral("10066"); // not in use
const QString KEY_FIELD_10067 = QStringLiteral("10067"); // not in use
const QString KEY_FIELD_10068 = QStringLiteral("10068"); // not in use
const QString KEY_FIELD_10069 = QStringLiteral("10069"); // not in use
const QString KEY_FIELD_10070 = QStringLiteral("10070"); // not in use
const QString KEY_FIELD_10071 = QStringLiteral("10071"); // not in use
const QString KEY_FIELD_10072 = QStringLiteral("10072"); // not in use
// Error code of a reply (for an order result, the reject reason code); 0 means success.
const QString KEY_ERROR_CODE = QStringLiteral("10073");
// STAR-market purchase quota of a quota item.
const QString KEY_STAR_QUOTA = QStringLiteral("10074");
const QString KEY_FIELD_10075 = QStringLiteral("10075"); // not in use
const QString KEY_FIELD_10076 = QStringLiteral("10076"); // not in use
const QString KEY_FIELD_10077 = QStringLiteral("10077"); // not in use
const QString KEY_FIELD_10078 = QStringLiteral("10078"); // not in use
const QString KEY_FIELD_10079 = QStringLiteral("10079"); // not in use
const QString KEY_FIELD_10080 = QStringLiteral("10080"); // not in use
const QString KEY_FIELD_10081 = QStringLiteral("10081"); // not in use
// Id of the first portfolio instance of an add reply; empty when there is none.
const QString KEY_INSTANCE_ID = QStringLiteral("10082");
const QString KEY_FIELD_10083 = QStringLiteral("10083"); // not in use
const QString KEY_FIELD_10084 = QStringLiteral("10084"); // not in use
// Order source (the order source enumeration of the trade protocol) of an order reply.
const QString KEY_ORDER_SOURCE = QStringLiteral("10085");
const QString KEY_FIELD_10086 = QStringLiteral("10086"); // not in use
const QString KEY_FIELD_10087 = QStringLiteral("10087"); // not in use
const QString KEY_FIELD_10088 = QStringLiteral("10088"); // not in use
const QString KEY_FIELD_10089 = QStringLiteral("10089"); // not in use
const QString KEY_FIELD_10090 = QStringLiteral("10090"); // not in use
const QString KEY_FIELD_10091 = QStringLiteral("10091"); // not in use
const QString KEY_FIELD_10092 = QStringLiteral("10092"); // not in use
// Error text of a reply (for an order result, the reject reason).
const QString KEY_ERROR_MESSAGE = QStringLiteral("10093");
const QString KEY_FIELD_10094 = QStringLiteral("10094"); // not in use
const QString KEY_FIELD_10095 = QStringLiteral("10095"); // not in use
const QString KEY_FIELD_10096 = QStringLiteral("10096"); // not in use
const QString KEY_FIELD_10097 = QStringLiteral("10097"); // not in use
const QString KEY_FIELD_10098 = QStringLiteral("10098"); // not in use
const QString KEY_FIELD_10099 = QStringLiteral("10099"); // not in use
const QString KEY_FIELD_10100 = QStringLiteral("10100"); // not in use
const QString KEY_FIELD_10101 = QStringLiteral("10101"); // not in use
const QString KEY_FIELD_10102 = QStringLiteral("10102"); // not in use
const QString KEY_FIELD_10103 = QStringLiteral("10103"); // not in use
// Account kind as text: "0" ordinary, "7" credit.
const QString KEY_ASSET_PROP = QStringLiteral("10104");
// Customer id.
const QString KEY_CUST_ID = QStringLiteral("10105");
const QString KEY_FIELD_10106 = QStringLiteral("10106"); // not in use
// Entrust numbers of the records of a counter entrust query reply.
const QString KEY_ENTRUST_NO_LIST = QStringLiteral("10107");
// Security keys (security code and market joined by a full stop) of the positions of a credit cash-stock query reply.
const QString KEY_POSITION_KEY_LIST = QStringLiteral("10108");
// The reply record itself: a TSAlgoOperateReplyField in the algo operation reply, a QList<TSAlgoStrategyTypeField>
// in the algo strategy type reply.
const QString KEY_ALGO_RECORD = QStringLiteral("10109");
// Number of records of an algo task or algo strategy type query reply.
const QString KEY_ALGO_RECORD_NUM = QStringLiteral("10110");
// Last index of an algo task query reply.
const QString KEY_LAST_INDEX = QStringLiteral("10111");
// Algo task number.
const QString KEY_ALGO_TASK_NO = QStringLiteral("10112");
// Algo task name.
const QString KEY_ALGO_TASK_NAME = QStringLiteral("10113");
// Issue constants of an issue-constant query reply.
const QString KEY_ISSUE_LIST = QStringLiteral("10114");
const QString KEY_FIELD_10115 = QStringLiteral("10115"); // not in use
const QString KEY_FIELD_10116 = QStringLiteral("10116"); // not in use
const QString KEY_FIELD_10117 = QStringLiteral("10117"); // not in use
const QString KEY_FIELD_10118 = QStringLiteral("10118"); // not in use
// Fund-account relations of a relation query reply.
const QString KEY_RELATION_LIST = QStringLiteral("10119");
const QString KEY_FIELD_10120 = QStringLiteral("10120"); // not in use
const QString KEY_FIELD_10121 = QStringLiteral("10121"); // not in use
const QString KEY_FIELD_10122 = QStringLiteral("10122"); // not in use
const QString KEY_FIELD_10123 = QStringLiteral("10123"); // not in use
const QString KEY_FIELD_10124 = QStringLiteral("10124"); // not in use
const QString KEY_FIELD_10125 = QStringLiteral("10125"); // not in use
const QString KEY_FIELD_10126 = QStringLiteral("10126"); // not in use
const QString KEY_FIELD_10127 = QStringLiteral("10127"); // not in use
const QString KEY_FIELD_10128 = QStringLiteral("10128"); // not in use
const QString KEY_FIELD_10129 = QStringLiteral("10129"); // not in use
const QString KEY_FIELD_10130 = QStringLiteral("10130"); // not in use
const QString KEY_FIELD_10131 = QStringLiteral("10131"); // not in use
const QString KEY_FIELD_10132 = QStringLiteral("10132"); // not in use
const QString KEY_FIELD_10133 = QStringLiteral("10133"); // not in use
const QString KEY_FIELD_10134 = QStringLiteral("10134"); // not in use
const QString KEY_FIELD_10135 = QStringLiteral("10135"); // not in use
const QString KEY_FIELD_10136 = QStringLiteral("10136"); // not in use
const QString KEY_FIELD_10137 = QStringLiteral("10137"); // not in use
const QString KEY_FIELD_10138 = QStringLiteral("10138"); // not in use
const QString KEY_FIELD_10139 = QStringLiteral("10139"); // not in use
const QString KEY_FIELD_10140 = QStringLiteral("10140"); // not in use
const QString KEY_FIELD_10141 = QStringLiteral("10141"); // not in use
const QString KEY_FIELD_10142 = QStringLiteral("10142"); // not in use
const QString KEY_FIELD_10143 = QStringLiteral("10143"); // not in use
const QString KEY_FIELD_10144 = QStringLiteral("10144"); // not in use
const QString KEY_FIELD_10145 = QStringLiteral("10145"); // not in use
const QString KEY_FIELD_10146 = QStringLiteral("10146"); // not in use
const QString KEY_FIELD_10147 = QStringLiteral("10147"); // not in use
const QString KEY_FIELD_10148 = QStringLiteral("10148"); // not in use
const QString KEY_FIELD_10149 = QStringLiteral("10149"); // not in use
const QString KEY_FIELD_10150 = QStringLiteral("10150"); // not in use
const QString KEY_FIELD_10151 = QStringLiteral("10151"); // not in use
const QString KEY_FIELD_10152 = QStringLiteral("10152"); // not in use
const QString KEY_FIELD_10153 = QStringLiteral("10153"); // not in use
const QString KEY_FIELD_10154 = QStringLiteral("10154"); // not in use
// Reject reason code of an algo task or algo operation reply.
const QString KEY_REJECT_REASON_CODE = QStringLiteral("10155");
// Reject reason text of an algo task or algo operation reply.
const QString KEY_REJECT_REASON = QStringLiteral("10156");
// Counter system of a fund record (tells the centralised counter from the fast counter).
const QString KEY_SYSTEM_TYPE = QStringLiteral("10157");
// Flag of a monitoring-feature reply.
const QString KEY_MONITOR_FLAG = QStringLiteral("10158");
// String list of a monitoring-feature reply.
const QString KEY_MONITOR_LIST = QStringLiteral("10159");
// First 64-bit value of a monitoring-feature reply.
const QString KEY_MONITOR_VALUE_A = QStringLiteral("10160");
// Second 64-bit value of a monitoring-feature reply.
const QString KEY_MONITOR_VALUE_B = QStringLiteral("10161");
// Maximum order quantity.
const QString KEY_MAX_ORDER_QTY = QStringLiteral("10162");
// Theoretical order quantity.
const QString KEY_THEORETICAL_ORDER_QTY = QStringLiteral("10163");
// Total assets of a fund account.
const QString KEY_TOTAL_ASSETS = QStringLiteral("10164");
// Market value of the positions of a fund account.
const QString KEY_MARKET_VALUE = QStringLiteral("10165");
// Cash assets of a fund account.
const QString KEY_CASH_ASSETS = QStringLiteral("10166");
const QString KEY_FIELD_10167 = QStringLiteral("10167"); // not in use
const QString KEY_FIELD_10168 = QStringLiteral("10168"); // not in use
const QString KEY_FIELD_10169 = QStringLiteral("10169"); // not in use
const QString KEY_FIELD_10170 = QStringLiteral("10170"); // not in use
const QString KEY_FIELD_10171 = QStringLiteral("10171"); // not in use
const QString KEY_FIELD_10172 = QStringLiteral("10172"); // not in use
const QString KEY_FIELD_10173 = QStringLiteral("10173"); // not in use
const QString KEY_FIELD_10174 = QStringLiteral("10174"); // not in use
const QString KEY_FIELD_10175 = QStringLiteral("10175"); // not in use
const QString KEY_FIELD_10176 = QStringLiteral("10176"); // not in use
const QString KEY_FIELD_10177 = QStringLiteral("10177"); // not in use
const QString KEY_FIELD_10178 = QStringLiteral("10178"); // not in use
const QString KEY_FIELD_10179 = QStringLiteral("10179"); // not in use
const QString KEY_FIELD_10180 = QStringLiteral("10180"); // not in use
const QString KEY_FIELD_10181 = QStringLiteral("10181"); // not in use
const QString KEY_FIELD_10182 = QStringLiteral("10182"); // not in use
const QString KEY_FIELD_10183 = QStringLiteral("10183"); // not in use
const QString KEY_FIELD_10184 = QStringLiteral("10184"); // not in use
// Limit-up snatch (QZT) records of a push.
const QString KEY_QZT_RECORD_LIST = QStringLiteral("10185");
const QString KEY_FIELD_10186 = QStringLiteral("10186"); // not in use
const QString KEY_FIELD_10187 = QStringLiteral("10187"); // not in use
const QString KEY_FIELD_10188 = QStringLiteral("10188"); // not in use
const QString KEY_FIELD_10189 = QStringLiteral("10189"); // not in use
const QString KEY_FIELD_10190 = QStringLiteral("10190"); // not in use
const QString KEY_FIELD_10191 = QStringLiteral("10191"); // not in use
const QString KEY_FIELD_10192 = QStringLiteral("10192"); // not in use
// Credit kind of a contract record: 1 financing, 2 securities lending.
const QString KEY_CREDIT_IDENTIFICATION = QStringLiteral("10193");
const QString KEY_FIELD_10194 = QStringLiteral("10194"); // not in use
const QString KEY_FIELD_10195 = QStringLiteral("10195"); // not in use
const QString KEY_FIELD_10196 = QStringLiteral("10196"); // not in use
// Bank accounts of a customer's bank account query reply.
const QString KEY_BANK_ACCOUNT_LIST = QStringLiteral("10197");
// Records of a bank-securities transfer history reply.
const QString KEY_BANK_TRANSFER_RECORD_LIST = QStringLiteral("10198");
// Records of a query of fund transfers between counters.
const QString KEY_TRANSFER_RECORD_LIST = QStringLiteral("10199");
// Past the publishers' first range, so that no peer reads it as one of its keys: set (true) on an order or
// position update event whose record the store no longer holds because the gateway stopped reporting it. A view
// that re-reads the store drops the row anyway; one that patches rows by key takes the row out.
const QString KEY_REMOVED = QStringLiteral("10200");

// Second names of two list keys, used where the payload is read as a single record.
const QString KEY_ISSUE_RECORD = QStringLiteral("10114");
const QString KEY_QZT_RECORD = QStringLiteral("10185");

/*
 * Holds the literal texts that request files, result files, download files and saved settings are
 * matched or written by, so a changed character here changes an outside format. A file name
 * template and the header constant beside it belong together, and the code that writes rows must
 * follow the header's column order. The constants have internal linkage, so each source file that
 * includes them gets its own set, initialised from top to bottom.
 */
#pragma once

// The names every unit of the file-order plug-in shares: request-file prefixes and patterns, the keys of the algo
// create file, date formats, the result and download files with their header lines, and the settings keys.
// Header constants end in exactly one line feed; templates are filled with QString::arg in placeholder order.

#include <QString>

namespace filebasket {

// Request files.
const QString PREFIX_MARGIN = QStringLiteral("margin");
const QString PREFIX_ALGO_CREATE = QStringLiteral("algocreate");
const QString PREFIX_ALGO_CMD = QStringLiteral("algocmd");
// Both underscores are required, while each star may stand for any run of characters:
// algocreate_a_b.json matches, algocreate_a.json does not.
const QString PATTERN_ALGO_CREATE = QStringLiteral("algocreate_*_*.json");
// Commands come as csv, unlike the json of the create files, so the two patterns cannot match the
// same name.
const QString PATTERN_ALGO_CMD = QStringLiteral("algocmd_*_*.csv");

// Keys of the algo create file.
const QString JSON_KEY_ALGO_NAME = QStringLiteral("algo_name");
const QString JSON_KEY_ACCOUNTS = QStringLiteral("accounts");
// Several keys here, such as this one, are spelled like columns of the result and status headers
// below but are separate literals; renaming a key leaves the header as it was, and the reverse.
const QString JSON_KEY_CUST_ID = QStringLiteral("cust_id");
const QString JSON_KEY_FUND_ACCOUNT_ID = QStringLiteral("fund_account_id");
const QString JSON_KEY_ASSET_PROP = QStringLiteral("asset_prop");
const QString JSON_KEY_ORDERS = QStringLiteral("orders");
const QString JSON_KEY_SECURITY_ID = QStringLiteral("security_id");
const QString JSON_KEY_MARKET_ID = QStringLiteral("market_id");
const QString JSON_KEY_SIDE = QStringLiteral("side");
const QString JSON_KEY_ALGO_QTY = QStringLiteral("algo_qty");
const QString JSON_KEY_ORDER_TYPE = QStringLiteral("order_type");
const QString JSON_KEY_ALGO_PRICE = QStringLiteral("algo_price");
const QString JSON_KEY_TIME_START = QStringLiteral("time_start");
const QString JSON_KEY_TIME_END = QStringLiteral("time_end");
const QString JSON_KEY_PART_RATE = QStringLiteral("part_rate");
const QString JSON_KEY_MIN_AMOUNT = QStringLiteral("min_amount");
const QString JSON_KEY_ALGO_PARAMS = QStringLiteral("algo_params");
const QString JSON_KEY_TASK_NAME = QStringLiteral("task_name");
const QString JSON_KEY_CREATE_AND_RUN = QStringLiteral("create_and_run");
// The key ends in _no, whereas the algo result headers name their column task_client_id; the two
// spellings are not interchangeable.
const QString JSON_KEY_TASK_CLIENT_NO = QStringLiteral("task_client_no");

// Date and time formats.
const QString FMT_DATE = QStringLiteral("yyyy-MM-dd");
// In Qt formats hh without an AP marker counts 00 to 23, and mm means minutes while MM means
// months, so the case of the letters matters.
const QString FMT_TIME = QStringLiteral("hh:mm:ss");
const QString FMT_DATE_TIME = QStringLiteral("yyyy-MM-dd hh:mm:ss");
// Without separators the day is eight digits and can stand inside a file name.
const QString FMT_DAY = QStringLiteral("yyyyMMdd");

// Result files (%1: the day, FMT_DAY).
const QString FILE_ORDER_RESULT = QStringLiteral("orderresult%1.csv");
// Eleven columns, in the order in which OrderResult::rowOf lists the fields of a plain order; a
// column moved here must be moved there too.
const QString HEADER_ORDER_RESULT = QStringLiteral("file_name,cust_id,fund_account_id,client_order_id,security_id,"
                                                   "market_id,order_id,order_status,exec_type,error_code,error_info\n");
const QString FILE_MARGIN_ORDER_RESULT = QStringLiteral("margin_orderresult%1.csv");
// The plain order columns followed by asset_prop. Because the addition comes last, the first
// eleven columns keep their positions in both files.
const QString HEADER_MARGIN_ORDER_RESULT = QStringLiteral(
    "file_name,cust_id,fund_account_id,client_order_id,security_id,market_id,order_id,order_status,exec_type,"
    "error_code,error_info,asset_prop\n");
const QString FILE_ALGO_RESULT = QStringLiteral("algo_result%1.csv");
// rowOf puts the record's orderId under task_no and its clientOrderId under task_client_id, so the
// column names differ from the record's field names.
const QString HEADER_ALGO_RESULT = QStringLiteral("file_name,algo_name,cust_id,fund_account_id,task_client_id,task_no,"
                                                  "task_name,task_status,asset_prop,error_code,error_info\n");
const QString FILE_ALGO_CMD_RESULT = QStringLiteral("algo_cmdresult%1.csv");
// Nine columns: there is no task_name or task_status, and orig_task_no stands where the creation
// file has task_no.
const QString HEADER_ALGO_CMD_RESULT = QStringLiteral(
    "file_name,algo_name,cust_id,fund_account_id,task_client_id,orig_task_no,asset_prop,error_code,error_info\n");
const QString FILE_CANCEL_RESULT = QStringLiteral("cancelorderresult%1.csv");
// Unlike the order results, these ten columns carry no security_id or market_id; orig_order_id
// stands between order_status and exec_type.
const QString HEADER_CANCEL_RESULT = QStringLiteral("file_name,cust_id,fund_account_id,client_order_id,order_id,"
                                                    "order_status,orig_order_id,exec_type,error_code,error_info\n");
const QString FILE_MARGIN_CANCEL_RESULT = QStringLiteral("margin_cancelorderresult%1.csv");
// Again the plain columns with asset_prop appended at the end.
const QString HEADER_MARGIN_CANCEL_RESULT = QStringLiteral(
    "file_name,cust_id,fund_account_id,client_order_id,order_id,order_status,orig_order_id,exec_type,error_code,"
    "error_info,asset_prop\n");

// Account download files (%1 and %2 filled by the download service).
const QString FILE_FUND = QStringLiteral("fund_%1_%2.csv");
const QString FILE_POSITION = QStringLiteral("position_%1_%2.csv");
const QString FILE_ORDER = QStringLiteral("order_%1_%2.csv");
const QString FILE_EXECUTION = QStringLiteral("execution_%1_%2.csv");
// The blank before business_type is what outside tools have always read.
const QString HEADER_ORDER = QStringLiteral(
    "cust_id,fund_account_id,account_id,security_id,market_id,order_type,order_qty,side,order_time,order_status,"
    "leaves_qty,cum_qty,order_price,exec_price,order_id,orig_order_id,exec_type, business_type\n");
// Here side is the last of nineteen columns, while in HEADER_ORDER it follows order_qty, so a row
// builder for one file cannot serve the other.
const QString HEADER_EXECUTION = QStringLiteral(
    "cust_id,fund_account_id,account_id,security_id,market_id,order_id,order_status,exec_type,order_price,order_qty,"
    "leaves_qty,cum_qty,deal_time,exec_id,last_price,last_qty,total_value_traded,business_type,side\n");
const QString HEADER_FUND
    = QStringLiteral("cust_id,fund_account_id,leaves_value,available_balance,market_value,total_assets\n");
const QString HEADER_POSITION
    = QStringLiteral("cust_id,fund_account_id,account_id,security_id,market_id,leaves_qty,available_qty\n");
const QString FILE_MARGIN_FUND = QStringLiteral("margin_fund_%1_%2.csv");
const QString FILE_MARGIN_POSITION = QStringLiteral("margin_position_%1_%2.csv");
const QString FILE_MARGIN_ORDER = QStringLiteral("margin_order_%1_%2.csv");
const QString FILE_MARGIN_EXECUTION = QStringLiteral("margin_execution_%1_%2.csv");
const QString FILE_MARGIN_CONTRACT_INFO = QStringLiteral("margin_contractinfo_%1_%2.csv");
const QString FILE_MARGIN_QUOTA = QStringLiteral("margin_quota_%1_%2.csv");
// The eighteen columns of HEADER_ORDER plus client_order_id at the end. business_type has no blank
// before it here, so the two headers cannot be derived from each other by appending.
const QString HEADER_MARGIN_ORDER = QStringLiteral(
    "cust_id,fund_account_id,account_id,security_id,market_id,order_type,order_qty,side,order_time,order_status,"
    "leaves_qty,cum_qty,order_price,exec_price,order_id,orig_order_id,exec_type,business_type,client_order_id\n");
// HEADER_EXECUTION's nineteen columns in the same order, with client_order_id as the twentieth.
const QString HEADER_MARGIN_EXECUTION = QStringLiteral(
    "cust_id,fund_account_id,account_id,security_id,market_id,order_id,order_status,exec_type,order_price,order_qty,"
    "leaves_qty,cum_qty,deal_time,exec_id,last_price,last_qty,total_value_traded,business_type,side,"
    "client_order_id\n");
// The first six columns equal HEADER_FUND; the eleven after them exist only for margin accounts.
const QString HEADER_MARGIN_FUND = QStringLiteral(
    "cust_id,fund_account_id,leaves_value,available_balance,market_value,total_assets,available_bail_balance,"
    "used_bail_balance,margin_ratio,fin_debt,fin_max_quota,slo_debt,slo_max_quota,total_debt,settled_interest,"
    "unsettled_interest,slo_frozen_balance\n");
// Twenty-nine columns. Interest appears under several similar names, such as unsettled_interest,
// unsettled_default_interest and total_interest_liability, so rows are best checked by position
// against this list.
const QString HEADER_MARGIN_CONTRACT_INFO = QStringLiteral(
    "cust_id,fund_account_id,opening_date,opening_serial_no,security_id,market_id,credit_identification,"
    "opening_amt,trading_amt,opening_qty,opening_price,repayment_amt,repayment_qty,expiration_date,"
    "interest_rate_product,roll_over_no,deposit_ration,associate_serial_no,associate_date,unsettled_interest,"
    "unsettled_default_interest,currency,total_principal_liability,total_interest_liability,repayment_interest,"
    "margin_required,total_liability_qty,total_liability_amt,first_use_private_amt\n");
const QString HEADER_MARGIN_QUOTA = QStringLiteral(
    "cust_id,fund_account_id,security_id,market_id,private_amt,private_amt_used,private_amt_available\n");
// Copies the text above, so a change to HEADER_POSITION reaches both position files. It must stay
// below that constant, as initialisation within a source file follows the order of definition.
const QString HEADER_MARGIN_POSITION = HEADER_POSITION;
// Takes a single value, unlike the other download names, which have two markers.
const QString FILE_ALGO_STATUS = QStringLiteral("algo_status%1.csv");
// Quantities come as algo_qty, cum_qty and left_qty, and asset_prop closes the row as in the
// margin result files.
const QString HEADER_ALGO_STATUS = QStringLiteral(
    "task_no,cust_id,fund_account_id,algo_name,task_name,task_status,security_id,market_id,side,order_type,algo_qty,"
    "cum_qty,left_qty,last_price,last_qty,avg_price,asset_prop\n");

// Settings of the file-order form.
const QString CFG_GROUP_FILE_UPLOAD = QStringLiteral("file_upload");
// The keys below are read within their group; a changed spelling no longer finds the values users
// have saved.
const QString CFG_REQUEST_DIR = QStringLiteral("request_dir");
const QString CFG_REPLY_DIR = QStringLiteral("reply_dir");
const QString CFG_REFRESH_TIME = QStringLiteral("refresh_time");
// The capital C belongs to the stored key.
const QString CFG_SHORTCUT_KEY = QStringLiteral("shortCut_key");
const QString CFG_REFRESH_MODE = QStringLiteral("refresh_mode");
const QString CFG_AUTO_START = QStringLiteral("auto_start");
const QString CFG_AUTO_DOWNLOAD = QStringLiteral("auto_download");

// Settings and pictures of the account download form.
const QString CFG_GROUP_FILE_DOWNLOAD = QStringLiteral("file_download");
const QString CFG_DOWNLOAD_DIR = QStringLiteral("download_dir");
// Same text as CFG_REFRESH_TIME. Only the group keeps the two intervals apart, so the group must
// be right whenever either is read or saved.
const QString CFG_DOWNLOAD_REFRESH_TIME = QStringLiteral("refresh_time");
const QString CFG_USER_OPTION = QStringLiteral("user_option");
const QString CFG_ALGO_STATUS_DOWNLOAD = QStringLiteral("algo_status_download");
// The leading colon marks a path in Qt's compiled-in resources, and the closing slash lets a
// picture name be appended directly.
const QString IMAGE_DIR_FILE_DOWNLOAD = QStringLiteral(":/resource/image/file_download/");

// Style sheets of the download form.
const QString STYLE_DOWNLOAD_FRAME = QStringLiteral(".QWidget{border:1px solid #ccbe96}");
// Zero-height add-line and sub-line hide the arrow buttons, and min-height keeps the handle large
// enough to grab when the content is long.
const QString STYLE_DOWNLOAD_VSCROLL
    = QStringLiteral("QScrollBar:vertical{width:8px;background:transparent;margin:0px;}"
                     "QScrollBar::handle:vertical{background:rgba(217,73,72,80%);border-radius:4px;min-height:20px;}"
                     "QScrollBar::handle:vertical:hover{background:rgba(217,73,72,100%);}"
                     "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;}"
                     "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:rgba(0,0,0,10%);}");
// Starts from the vertical rules and adds the horizontal ones, where width takes the part of
// height; the bar is 12px thick against 8px for the vertical one. The vertical constant must be
// defined first.
const QString STYLE_DOWNLOAD_SCROLL = STYLE_DOWNLOAD_VSCROLL
    + QStringLiteral("QScrollBar:horizontal{height:12px;background:transparent;margin:0px;}"
                     "QScrollBar::handle:horizontal{background:rgba(217,73,72,80%);border-radius:4px;min-width:20px;}"
                     "QScrollBar::handle:horizontal:hover{background:rgba(217,73,72,100%);}"
                     "QScrollBar::add-line:horizontal,QScrollBar::sub-line:horizontal{width:0px;}"
                     "QScrollBar::add-page:horizontal,QScrollBar::sub-page:horizontal{background:rgba(0,0,0,10%);}");

} // namespace filebasket

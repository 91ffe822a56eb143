-- Demo data of the demo server (scripts/pg start --demo, or --demo-data on a throwaway server),
-- loaded by its owner after the remote schema and after scripts/pg has filled zv_admin. Never
-- part of a real server: the passwords below are the demo's defaults, named in the README.
--   demo     the ordinary user, password Demo2026 (level 3, 20 coins)
--   the top administrator of zv_admin (ZORVIK_SUPER_ADMIN, zvadmin), password Admin2026
--   the other administrator (ZORVIK_ADMIN, zvguan), password Guan2026
--   exam category 演示考试: examinees ks01, ks02 and ks03, exam password 123456, each with a
--   drawn question set, open for 20 days from loading.

-- Only on a database that scripts/pg made (it marks it with zorvik.throwaway): run by hand on a
-- real server this would reset the administrators' passwords to the published ones. Under psql
-- (whose default goes on after an error) the guard stops the file, and the file is one
-- transaction: nothing of it stays when any part fails. (The line starting with a backslash is
-- psql's; the tests' loader leaves it out.)
\set ON_ERROR_STOP on
BEGIN;
DO $$
BEGIN
  IF coalesce(current_setting('zorvik.throwaway', true), '') <> 'on' THEN
    RAISE EXCEPTION '演示数据只能装入 scripts/pg 建立的临时数据库。' USING ERRCODE = '55000';
  END IF;
END
$$;

SELECT public.zv_create_account('demo', 'Demo2026', 3);
SELECT public.zv_create_account(a.用户号::text, CASE WHEN a.顶级 THEN 'Admin2026' ELSE 'Guan2026' END, 9)
FROM public.zv_admin a;
UPDATE public.用户表 SET 虚拟金 = 20, 姓名 = '演示用户' WHERE 用户号 = 'demo';
UPDATE public.用户表 u SET 姓名 = '管理员' FROM public.zv_admin a WHERE a.用户号 = u.用户号;

-- The classification lists, as a fresh local database has them.
INSERT INTO 列位置 (排序, 编号, 名称, 英文名, 用户号, 父关联, 父计数, 平计数, 子计数, 释义, 用否) VALUES
  (10, '01', '全国', 'China', '', '', 0, 2, 11, '全国范围，不限地区', true),
  (20, '0101', '北京市', 'Beijing', '', '01', 1, 11, 0, '直辖市', true),
  (30, '0102', '天津市', 'Tianjin', '', '01', 1, 11, 0, '直辖市', true),
  (40, '0103', '上海市', 'Shanghai', '', '01', 1, 11, 0, '直辖市', true),
  (50, '0104', '重庆市', 'Chongqing', '', '01', 1, 11, 0, '直辖市', true),
  (60, '0105', '河北省', 'Hebei', '', '01', 1, 11, 2, '华北地区', true),
  (70, '010501', '石家庄市', 'Shijiazhuang', '', '0105', 2, 2, 0, '河北省会', true),
  (80, '010502', '保定市', 'Baoding', '', '0105', 2, 2, 0, '河北省地级市', true),
  (90, '0106', '山东省', 'Shandong', '', '01', 1, 11, 2, '华东地区', true),
  (100, '010601', '济南市', 'Jinan', '', '0106', 2, 2, 0, '山东省会', true),
  (110, '010602', '青岛市', 'Qingdao', '', '0106', 2, 2, 0, '山东省副省级市', true),
  (120, '0107', '江苏省', 'Jiangsu', '', '01', 1, 11, 2, '华东地区', true),
  (130, '010701', '南京市', 'Nanjing', '', '0107', 2, 2, 0, '江苏省会', true),
  (140, '010702', '苏州市', 'Suzhou', '', '0107', 2, 2, 0, '江苏省地级市', true),
  (150, '0108', '浙江省', 'Zhejiang', '', '01', 1, 11, 2, '华东地区', true),
  (160, '010801', '杭州市', 'Hangzhou', '', '0108', 2, 2, 0, '浙江省会', true),
  (170, '010802', '宁波市', 'Ningbo', '', '0108', 2, 2, 0, '浙江省副省级市', true),
  (180, '0109', '广东省', 'Guangdong', '', '01', 1, 11, 2, '华南地区', true),
  (190, '010901', '广州市', 'Guangzhou', '', '0109', 2, 2, 0, '广东省会', true),
  (200, '010902', '深圳市', 'Shenzhen', '', '0109', 2, 2, 0, '广东省副省级市', true),
  (210, '0110', '湖北省', 'Hubei', '', '01', 1, 11, 1, '华中地区', true),
  (220, '011001', '武汉市', 'Wuhan', '', '0110', 2, 1, 0, '湖北省会', true),
  (230, '0111', '四川省', 'Sichuan', '', '01', 1, 11, 1, '西南地区', true),
  (240, '011101', '成都市', 'Chengdu', '', '0111', 2, 1, 0, '四川省会', true),
  (250, '02', '海外', 'Overseas', '', '', 0, 2, 0, '中国以外的国家和地区', true);

INSERT INTO 列阶段 (排序, 编号, 名称, 英文名, 用户号, 父关联, 父计数, 平计数, 子计数, 释义, 用否) VALUES
  (10, '01', '学前教育', 'Preschool', '', '', 0, 7, 0, '幼儿园及学前阶段', true),
  (20, '02', '小学', 'Primary School', '', '', 0, 7, 6, '小学一至六年级', true),
  (30, '0201', '一年级', 'Grade 1', '', '02', 1, 6, 0, '小学一年级', true),
  (40, '0202', '二年级', 'Grade 2', '', '02', 1, 6, 0, '小学二年级', true),
  (50, '0203', '三年级', 'Grade 3', '', '02', 1, 6, 0, '小学三年级', true),
  (60, '0204', '四年级', 'Grade 4', '', '02', 1, 6, 0, '小学四年级', true),
  (70, '0205', '五年级', 'Grade 5', '', '02', 1, 6, 0, '小学五年级', true),
  (80, '0206', '六年级', 'Grade 6', '', '02', 1, 6, 0, '小学六年级', true),
  (90, '03', '初中', 'Junior High School', '', '', 0, 7, 3, '初中七至九年级', true),
  (100, '0301', '七年级', 'Grade 7', '', '03', 1, 3, 0, '初中一年级', true),
  (110, '0302', '八年级', 'Grade 8', '', '03', 1, 3, 0, '初中二年级', true),
  (120, '0303', '九年级', 'Grade 9', '', '03', 1, 3, 0, '初中三年级', true),
  (130, '04', '高中', 'Senior High School', '', '', 0, 7, 3, '高中一至三年级', true),
  (140, '0401', '高一', 'Senior Grade 1', '', '04', 1, 3, 0, '高中一年级', true),
  (150, '0402', '高二', 'Senior Grade 2', '', '04', 1, 3, 0, '高中二年级', true),
  (160, '0403', '高三', 'Senior Grade 3', '', '04', 1, 3, 0, '高中三年级', true),
  (170, '05', '高等教育', 'Higher Education', '', '', 0, 7, 3, '大学及以上', true),
  (180, '0501', '专科', 'Junior College', '', '05', 1, 3, 0, '高职高专', true),
  (190, '0502', '本科', 'Undergraduate', '', '05', 1, 3, 0, '大学本科', true),
  (200, '0503', '研究生', 'Postgraduate', '', '05', 1, 3, 0, '硕士及博士研究生', true),
  (210, '06', '职业培训', 'Vocational Training', '', '', 0, 7, 0, '岗位技能与职业资格培训', true),
  (220, '07', '继续教育', 'Continuing Education', '', '', 0, 7, 0, '成人教育与终身学习', true);

INSERT INTO 列类别 (排序, 编号, 名称, 英文名, 用户号, 父关联, 父计数, 平计数, 子计数, 释义, 用否) VALUES
  (10, '01', '基础教育', 'Basic Education', '', '', 0, 6, 9, '中小学各学科', true),
  (20, '0101', '语文', 'Chinese', '', '01', 1, 9, 0, '语文学科', true),
  (30, '0102', '数学', 'Mathematics', '', '01', 1, 9, 0, '数学学科', true),
  (40, '0103', '英语', 'English', '', '01', 1, 9, 0, '英语学科', true),
  (50, '0104', '物理', 'Physics', '', '01', 1, 9, 0, '物理学科', true),
  (60, '0105', '化学', 'Chemistry', '', '01', 1, 9, 0, '化学学科', true),
  (70, '0106', '生物', 'Biology', '', '01', 1, 9, 0, '生物学科', true),
  (80, '0107', '历史', 'History', '', '01', 1, 9, 0, '历史学科', true),
  (90, '0108', '地理', 'Geography', '', '01', 1, 9, 0, '地理学科', true),
  (100, '0109', '道德与法治', 'Morality and Law', '', '01', 1, 9, 0, '道德与法治（思想政治）', true),
  (110, '02', '计算机', 'Computing', '', '', 0, 6, 3, '计算机应用与技术', true),
  (120, '0201', '办公软件', 'Office Software', '', '02', 1, 3, 0, '文字处理、电子表格与演示文稿', true),
  (130, '0202', '程序设计', 'Programming', '', '02', 1, 3, 0, '程序设计语言与算法', true),
  (140, '0203', '网络技术', 'Networking', '', '02', 1, 3, 0, '计算机网络与信息安全', true),
  (150, '03', '驾驶培训', 'Driver Training', '', '', 0, 6, 2, '机动车驾驶人考试', true),
  (160, '0301', '交通法规', 'Traffic Regulations', '', '03', 1, 2, 0, '道路交通安全法律法规', true),
  (170, '0302', '安全文明驾驶', 'Safe Driving', '', '03', 1, 2, 0, '安全文明驾驶常识', true),
  (180, '04', '职业资格', 'Professional Qualification', '', '', 0, 6, 4, '职业资格与上岗证书', true),
  (190, '0401', '会计', 'Accounting', '', '04', 1, 4, 0, '会计专业技术资格', true),
  (200, '0402', '电工', 'Electrician', '', '04', 1, 4, 0, '电工作业与电气安全', true),
  (210, '0403', '安全生产', 'Work Safety', '', '04', 1, 4, 0, '安全生产知识', true),
  (220, '0404', '消防', 'Fire Safety', '', '04', 1, 4, 0, '消防安全知识', true),
  (230, '05', '医药卫生', 'Medicine and Health', '', '', 0, 6, 2, '医学、护理与药学', true),
  (240, '0501', '护理', 'Nursing', '', '05', 1, 2, 0, '护理专业知识', true),
  (250, '0502', '药学', 'Pharmacy', '', '05', 1, 2, 0, '药学专业知识', true),
  (260, '06', '综合知识', 'General Knowledge', '', '', 0, 6, 0, '百科常识与综合素养', true);

INSERT INTO 列性质 (排序, 编号, 名称, 英文名, 用户号, 父关联, 父计数, 平计数, 子计数, 释义, 用否, 得分) VALUES
  (10, '0', '知识点', 'Knowledge Item', '', '', 0, 16, 0, '知识条目，无选项，用于学习记忆', true, 0.5),
  (20, '1', '判断题', 'True or False', '', '', 0, 16, 0, 'A 正确、B 错误两个选项', true, 1),
  (30, '2', '单选题(五选项)', 'Single Choice (5 options)', '', '', 0, 16, 0, '单项选择，选项 A-E', true, 1),
  (40, '3', '单选题(四选项)', 'Single Choice (4 options)', '', '', 0, 16, 0, '单项选择，选项 A-D', true, 1),
  (50, '4', '单选题(大图五选项)', 'Single Choice, Large Picture (5 options)', '', '', 0, 16, 0, '单项选择，选项 A-E，选项旁显示大图', true, 1),
  (60, '5', '单选题(大图四选项)', 'Single Choice, Large Picture (4 options)', '', '', 0, 16, 0, '单项选择，选项 A-D，选项旁显示大图', true, 1),
  (70, '6', '单选题(学习大图五选项)', 'Single Choice, Large Picture, Study (5 options)', '', '', 0, 16, 0, '单项选择，选项 A-E，选项旁显示大图，仅用于学习', true, 1),
  (80, '7', '单选题(学习大图四选项)', 'Single Choice, Large Picture, Study (4 options)', '', '', 0, 16, 0, '单项选择，选项 A-D，选项旁显示大图，仅用于学习', true, 1),
  (90, '8', '多选题(五选项)', 'Multiple Choice (5 options)', '', '', 0, 16, 0, '多项选择，选项 A-E', true, 2),
  (100, '9', '多选题(四选项)', 'Multiple Choice (4 options)', '', '', 0, 16, 0, '多项选择，选项 A-D', true, 2),
  (110, '10', '多选题(大图五选项)', 'Multiple Choice, Large Picture (5 options)', '', '', 0, 16, 0, '多项选择，选项 A-E，选项旁显示大图', true, 2),
  (120, '11', '多选题(大图四选项)', 'Multiple Choice, Large Picture (4 options)', '', '', 0, 16, 0, '多项选择，选项 A-D，选项旁显示大图', true, 2),
  (130, '12', '多选题(学习大图五选项)', 'Multiple Choice, Large Picture, Study (5 options)', '', '', 0, 16, 0, '多项选择，选项 A-E，选项旁显示大图，仅用于学习', true, 2),
  (140, '13', '多选题(学习大图四选项)', 'Multiple Choice, Large Picture, Study (4 options)', '', '', 0, 16, 0, '多项选择，选项 A-D，选项旁显示大图，仅用于学习', true, 2),
  (150, '14', '填空题', 'Fill in the Blank', '', '', 0, 16, 0, '输入文字作答', true, 2),
  (160, '15', '解答题', 'Worked Problem', '', '', 0, 16, 0, '输入解答过程与结果', true, 5);

INSERT INTO 列难度 (排序, 编号, 名称, 英文名, 用户号, 父关联, 父计数, 平计数, 子计数, 释义, 用否) VALUES
  (10, '0', '未定级', 'Unrated', '', '', 0, 10, 0, '尚未评定难度', true),
  (20, '1', '基础', 'Basic', '', '', 0, 10, 0, '最基本的知识', true),
  (30, '2', '很容易', 'Very Easy', '', '', 0, 10, 0, '绝大多数人能答对', true),
  (40, '3', '容易', 'Easy', '', '', 0, 10, 0, '多数人能答对', true),
  (50, '4', '较易', 'Fairly Easy', '', '', 0, 10, 0, '稍加思考即可答对', true),
  (60, '5', '中等', 'Medium', '', '', 0, 10, 0, '约半数人能答对', true),
  (70, '6', '较难', 'Fairly Hard', '', '', 0, 10, 0, '需要较好掌握相关知识', true),
  (80, '7', '难', 'Hard', '', '', 0, 10, 0, '少数人能答对', true),
  (90, '8', '很难', 'Very Hard', '', '', 0, 10, 0, '需要深入理解与综合运用', true),
  (100, '9', '极难', 'Extremely Hard', '', '', 0, 10, 0, '竞赛或拔高难度', true);

-- A small paper in the server's library, free to download. The top administrator owns it, so a
-- user's download counts among the papers downloaded from others, as any library paper does.
INSERT INTO public.试卷库 (排序, 编号, 名称, 用户号, 父关联, 位置, 阶段, 类别, 性质, 难度, 备注, 位关联, 修改否, 信誉度, 虚拟金,
  上传数, 下载数, 新建日期, 修改日期, 审核员, 审核日期, 总分钟数, 总得分数)
SELECT 10, 'ZVDEMOSRV01', '服务器演示试卷', a.用户号, '', '01', '', '06', '', '3',
       '演示服务器上的试卷：可下载到本机学习。', '', false, 5, 0, 1, 0,
       '2026-12-01', '2026-12-01', '', '2010-01-01', 0, 0
FROM (SELECT z.用户号 FROM public.zv_admin z ORDER BY z.顶级 DESC, z.用户号 LIMIT 1) a;

-- The demo exam's own paper: a row of the top administrator that the library neither lists nor
-- hands out (zv_unlisted_paper), so no user can claim its number and only administrators upload to it.
INSERT INTO public.试卷库 (排序, 编号, 名称, 用户号, 父关联, 位置, 阶段, 类别, 性质, 难度, 备注, 位关联, 修改否, 信誉度, 虚拟金,
  上传数, 下载数, 新建日期, 修改日期, 审核员, 审核日期, 总分钟数, 总得分数)
SELECT 20, 'ZVDEMOEXAM1', '演示考试试题', a.用户号, '', '01', '', '06', '', '2',
       '演示考试的试题，不在试卷库中列出。', '', false, 5, 0, 0, 0,
       '2026-12-01', '2026-12-01', '', '2010-01-01', 0, 0
FROM (SELECT z.用户号 FROM public.zv_admin z ORDER BY z.顶级 DESC, z.用户号 LIMIT 1) a;
INSERT INTO public.zv_unlisted_paper (编号) VALUES ('ZVDEMOEXAM1');

WITH demo (序号, 性质, 类别, 难度, 问, A, B, C, D, 答案, 解答) AS (VALUES
  ('01', '1', '0108', '1', '地球绕太阳公转一周约需一年。', '正确', '错误', '', '', 'A', '地球公转周期约为 365 天。'),
  ('02', '1', '0104', '2', '水在标准大气压下的沸点是 90 ℃。', '正确', '错误', '', '', 'B', '标准大气压下水的沸点是 100 ℃。'),
  ('03', '1', '0102', '1', '所有偶数都能被 2 整除。', '正确', '错误', '', '', 'A', '偶数的定义就是能被 2 整除的整数。'),
  ('04', '1', '0301', '2', '驾驶机动车时可以不系安全带。', '正确', '错误', '', '', 'B', '驾驶人和乘车人都应按规定使用安全带。'),
  ('05', '2', '0102', '1', '7 × 8 等于多少？', '54', '56', '58', '64', 'B', '7 × 8 = 56。'),
  ('06', '2', '0108', '2', '中国面积最大的省级行政区是哪一个？', '西藏自治区', '内蒙古自治区', '新疆维吾尔自治区', '青海省', 'C', '新疆面积约 166 万平方千米，居全国第一。'),
  ('07', '2', '0101', '2', '“床前明月光”的作者是谁？', '杜甫', '李白', '白居易', '王维', 'B', '出自李白《静夜思》。'),
  ('08', '2', '0105', '2', '水的化学式是什么？', 'H2O', 'CO2', 'O2', 'NaCl', 'A', '一个水分子由两个氢原子和一个氧原子构成。'),
  ('09', '2', '0202', '3', '二进制数 1010 等于十进制的多少？', '8', '10', '12', '14', 'B', '1010 = 8 + 2 = 10。'),
  ('10', '2', '0404', '2', '发现火情应拨打哪个电话？', '110', '119', '120', '122', 'B', '119 是火警电话。'),
  ('11', '8', '0108', '3', '下列哪些是中国的直辖市？', '北京', '天津', '南京', '重庆', 'ABD', '直辖市有北京、天津、上海、重庆。'),
  ('12', '8', '0102', '3', '下列哪些数是质数？', '2', '9', '11', '15', 'AC', '2 和 11 只有 1 和自身两个因数。'),
  ('13', '8', '0201', '2', '下列哪些属于办公软件？', '文字处理软件', '电子表格软件', '演示文稿软件', '杀毒软件', 'ABC', '杀毒软件是安全软件，不是办公软件。'),
  ('14', '14', '0102', '1', '100 ÷ 4 = ______。', '', '', '', '', '25', '100 ÷ 4 = 25。'),
  ('15', '14', '0103', '1', '“书”的英文单词是______（用小写字母）。', '', '', '', '', 'book', '书的英文是 book。'),
  ('16', '14', '0104', '2', '1 千米等于______米。', '', '', '', '', '1000', '1 千米 = 1000 米。')
),
-- The demo exam's own questions: owned by the top administrator under the unlisted paper above,
-- so no one can list or download them, and the demo user owns none of them.
exam (序号, 性质, 问, A, B, C, D, 答案, 解答) AS (VALUES
  ('01', '1', '一年有 12 个月。', '正确', '错误', '', '', 'A', '一年有 12 个月。'),
  ('02', '1', '月球是一颗恒星。', '正确', '错误', '', '', 'B', '月球是地球的卫星，不是恒星。'),
  ('03', '1', '三角形的内角和是 180°。', '正确', '错误', '', '', 'A', '平面三角形的内角和是 180°。'),
  ('04', '2', '中国的首都是哪座城市？', '上海', '北京', '广州', '南京', 'B', '中国的首都是北京。'),
  ('05', '2', '一个星期有几天？', '5', '6', '7', '8', 'C', '一个星期有 7 天。'),
  ('06', '2', '下列哪种动物是哺乳动物？', '鲨鱼', '鲸', '金枪鱼', '章鱼', 'B', '鲸用肺呼吸、胎生哺乳，是哺乳动物。'),
  ('07', '2', '9 的算术平方根是多少？', '3', '4', '9', '81', 'A', '3 × 3 = 9。'),
  ('08', '8', '下列哪些是光的三原色？', '红', '绿', '黄', '蓝', 'ABD', '光的三原色是红、绿、蓝。'),
  ('09', '8', '下列哪些是偶数？', '4', '7', '10', '13', 'AC', '4 和 10 能被 2 整除。'),
  ('10', '8', '下列哪些属于中国古代四大发明？', '造纸术', '印刷术', '蒸汽机', '火药', 'ABD', '四大发明是造纸术、印刷术、火药和指南针。'),
  ('11', '14', '3 + 4 = ______。', '', '', '', '', '7', '3 + 4 = 7。'),
  ('12', '14', '一小时等于______分钟。', '', '', '', '', '60', '1 小时 = 60 分钟。')
),
-- Both sets as 总题库 rows: the library paper's questions were uploaded once, the exam's never.
q (试卷号, 上传数, 序号, 性质, 类别, 难度, 问, A, B, C, D, 答案, 解答) AS (
  SELECT 'ZVDEMOSRV01', 1, 序号, 性质, 类别, 难度, 问, A, B, C, D, 答案, 解答 FROM demo
  UNION ALL
  SELECT 'ZVDEMOEXAM1', 0, 序号, 性质, '06', '2', 问, A, B, C, D, 答案, 解答 FROM exam)
INSERT INTO public.总题库 (用户号, 表情号, 信誉度, 发表日期, 修改日期, 位置, 阶段, 类别, 性质, 难度, 排序, 发表号, 试卷号, 近关联,
  问题, 问TXT, 图片, 选A, 选B, 选C, 选D, 选E, 答案, 图片2, 解答, 答题秒数, 修改数, 答题数, 答对数, 得分数, 上传数, 下载数,
  审核员, 审核日期)
SELECT a.用户号, 0, 5, '2026-12-01', '2026-12-01', '01', '', q.类别, q.性质, q.难度, q.序号::integer * 10, q.试卷号 || q.序号,
       q.试卷号, '',
       r.head || q.问 || '\par}', left(q.问, 255), '',
       CASE WHEN q.A = '' THEN '' ELSE r.head || q.A || '\par}' END,
       CASE WHEN q.B = '' THEN '' ELSE r.head || q.B || '\par}' END,
       CASE WHEN q.C = '' THEN '' ELSE r.head || q.C || '\par}' END,
       CASE WHEN q.D = '' THEN '' ELSE r.head || q.D || '\par}' END,
       '', q.答案, '',
       r.head || q.解答 || '\par}',
       60, 0, 0, 0, CASE WHEN q.性质 IN ('8', '14') THEN 2 ELSE 1 END, q.上传数, 0, '', '2010-01-01'
FROM q
CROSS JOIN (SELECT '{\rtf1\ansi\ansicpg936\deff0{\fonttbl{\f0\fnil\fcharset134 宋体;}}\f0\fs21 ' AS head) r
CROSS JOIN (SELECT z.用户号 FROM public.zv_admin z ORDER BY z.顶级 DESC, z.用户号 LIMIT 1) a;
SELECT public.zv_recount('ZVDEMOSRV01'), public.zv_recount('ZVDEMOEXAM1');

-- The demo exam: 8 of the questions above in 15 minutes, for three examinees.
INSERT INTO public.考类表 (考类, 单位, 有效日, 条件串, 设置日, 现用否, 说明, 总分钟数, 知识题分, 判断题分, 单选题分, 多选题分,
  多选半分, 填空题分, 解答题分, 总题数, 知识题数, 判断题数, 单选题数, 多选题数, 填空题数, 解答题数)
VALUES ('演示考试', '演示单位', (clock_timestamp() + interval '20 days')::timestamp(0), '试卷号 = ''ZVDEMOEXAM1''',
        clock_timestamp()::timestamp(0), true, '演示服务器上的考试类别', 15, 0, 1, 1, 2, 0.5, 2, 0, 8, 0, 2, 3, 2, 1, 0);
INSERT INTO public.考生表 (考类, 考试人, 密码, 姓名, 部门, 电话, 有效日, 考毕否, 登录次数)
SELECT '演示考试', who, public.zv_exam_hash('123456'), name, '演示部门', '12345678',
       (clock_timestamp() + interval '20 days')::timestamp(0), false, 0
FROM (VALUES ('ks01', '张三'), ('ks02', '李四'), ('ks03', '王五')) AS e(who, name);
SELECT public.zv_exam_build_sets(c, ARRAY['ks01', 'ks02', 'ks03']::citext[]) FROM public.考类表 c WHERE c.考类 = '演示考试';
COMMIT;
